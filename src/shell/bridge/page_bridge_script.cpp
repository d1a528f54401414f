#include "shell/bridge/page_bridge_script.h"

#include <nlohmann/json.hpp>

#include "shell/base/origins.h"
#include "shell/bridge/bridge_script.h"

namespace shell {

// bridge.js is one function expression; it is called with the address.
std::string page_bridge_script() {
  const auto script = embedded::bridge_script();
  return std::string(script.begin(), script.end()) + "(" +
         nlohmann::json(std::string(bridge_base())).dump() + ");\n";
}

}  // namespace shell
