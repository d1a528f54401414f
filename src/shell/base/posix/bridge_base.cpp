#include "shell/base/origins.h"

namespace shell {

// WebKitGTK gives a scheme of its own the body of a cross-origin POST.
std::string_view bridge_base() {
  return "vanu-ipc://localhost/";
}

}  // namespace shell
