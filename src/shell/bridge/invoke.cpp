/*
 * Reads one string argument from a call's body, testing in turn for raw bytes, a non-object, a
 * missing key and a wrong type. The first test that fails decides the error text.
 */
#include "shell/bridge/invoke.h"

namespace shell {
namespace {

Error invalid_argument(const Invoke& call, std::string_view key, const std::string& reason) {
  return Error{"invalid args `" + std::string(key) + "` for command `" + call.command +
               "`: " + reason};
}

}  // namespace

Result<std::string> string_argument(const Invoke& call, std::string_view key) {
  const auto* object = std::get_if<nlohmann::json>(&call.body);
  if (object == nullptr) {
    return invalid_argument(call, key, "the arguments are raw bytes, not a JSON object");
  }
  if (!object->is_object()) {
    return invalid_argument(
        call, key,
        std::string("the arguments are a JSON ") + object->type_name() + ", not an object");
  }
  const auto found = object->find(key);
  if (found == object->end()) {
    return invalid_argument(
        call, key, "command " + call.command + " missing required key " + std::string(key));
  }
  // A key that is present but null fails here, not as missing: its reason reads "invalid type:
  // null, expected a string". Past this point get() cannot meet a type it would throw on.
  if (!found->is_string()) {
    return invalid_argument(
        call, key, std::string("invalid type: ") + found->type_name() + ", expected a string");
  }
  return found->get<std::string>();
}

}  // namespace shell
