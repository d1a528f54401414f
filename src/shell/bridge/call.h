// Page-to-native calls as their handlers receive them: the program's commands
// and the shell's operations.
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
class CallResponder {
 public:
  virtual ~CallResponder() = default;
  virtual void resolve(const nlohmann::json& value) = 0;
  virtual void reject(const std::string& error) = 0;
};

// What the page sent: JSON arguments, or bytes (sent as such, or text that is
// not JSON, which no key can be read from).
using CallArguments = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// `raw`: the address asked for bytes ("?body=raw").
CallArguments parse_arguments(bool raw, std::vector<std::uint8_t> body);

// One page-to-native call as its handler gets it: let through by the access
// list, its body read.
struct Call {
  std::string command;
  std::string window_label;  // the shell window whose view made the call
  CallArguments arguments;
  std::shared_ptr<CallResponder> responder;
};

// Returns whether it handled the call. A call it did not handle is answered by
// the shell with a not-found refusal.
using CommandHandler = std::function<bool(Call& call)>;

// The refusal of arguments that do not hold what `command` needs; it names the
// key, the command and the reason.
Error invalid_arguments(std::string_view command, std::string_view key, std::string_view reason);

// Reads `key` from the JSON object `args` of `command` as a string.
Result<std::string> string_field(std::string_view command, const nlohmann::json& args,
                                 std::string_view key);

// Reads `key` from a JSON object body as a string.
Result<std::string> string_argument(const Call& call, std::string_view key);

}  // namespace shell
