/*
 * Parses a call's body into arguments and reads string fields from them. string_argument() rules
 * out raw bytes and leaves the JSON checks to string_field(); each failed check returns an error
 * built by invalid_arguments().
 */
#include "shell/bridge/call.h"

namespace shell {

CallArguments parse_arguments(bool raw, std::vector<std::uint8_t> body) {
  if (raw) return body;
  auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr,
                                    /*allow_exceptions=*/false);
  // With exceptions off, a failed parse yields a discarded value, which must not be passed on as
  // arguments.
  if (json.is_discarded()) return body;
  return json;
}

Error invalid_arguments(std::string_view command, std::string_view key, std::string_view reason) {
  return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
               "`: " + std::string(reason)};
}

Result<std::string> string_field(std::string_view command, const nlohmann::json& args,
                                 std::string_view key) {
  // find() on an array or number also gives end(), so without this check the error would wrongly
  // blame a missing key.
  if (!args.is_object()) {
    return invalid_arguments(
        command, key,
        std::string("the arguments are a JSON ") + args.type_name() + ", not an object");
  }
  const auto found = args.find(key);
  if (found == args.end()) {
    return invalid_arguments(
        command, key,
        "command " + std::string(command) + " missing required key " + std::string(key));
  }
  // get<std::string>() throws on any other JSON type, so the type is settled first.
  if (!found->is_string()) {
    return invalid_arguments(
        command, key, std::string("invalid type: ") + found->type_name() + ", expected a string");
  }
  return found->get<std::string>();
}

Result<std::string> string_argument(const Call& call, std::string_view key) {
  const auto* object = std::get_if<nlohmann::json>(&call.arguments);
  if (object == nullptr) {
    return invalid_arguments(call.command, key, "the arguments are raw bytes, not a JSON object");
  }
  return string_field(call.command, *object, key);
}

}  // namespace shell
