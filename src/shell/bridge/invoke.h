// Page-to-native calls as the command table receives them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/base/result.h"

namespace shell {

// Answers one call; the first answer wins, later ones are ignored.
class InvokeResponder {
 public:
  virtual ~InvokeResponder() = default;
  virtual void resolve(const nlohmann::json& value) = 0;
  virtual void reject(const std::string& error) = 0;
};

using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct Invoke {
  std::string command;
  InvokeBody body;
  std::shared_ptr<InvokeResponder> responder;
};

// Returns whether it handled the call. A call it did not handle is answered by
// the shell with a not-found refusal.
using CommandTable = std::function<bool(Invoke& call)>;

// The refusal of arguments that do not hold what `command` needs; it names the
// key, the command and the reason.
Error invalid_arguments(std::string_view command, std::string_view key, std::string_view reason);

// Reads `key` from the JSON object `args` of `command` as a string.
Result<std::string> string_field(std::string_view command, const nlohmann::json& args,
                                 std::string_view key);

// Reads `key` from a JSON object body as a string.
Result<std::string> string_argument(const Invoke& call, std::string_view key);

}  // namespace shell
