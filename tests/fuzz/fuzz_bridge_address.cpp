// The page bridge's address, as parse_bridge_address reads it for both
// backends. Any text must parse or be refused without harm; and a command
// name as the bridge script sends it (encodeURIComponent, then "?body=raw"
// for bytes) must come back unchanged, whatever characters it holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "property.h"
#include "shell/bridge/bridge_endpoint.h"
#include "shell/formats/url.h"
#include "strict_utf8.h"

namespace {

// encodeURIComponent on the UTF-8 form of a JavaScript string.
std::string encode_uri_component(std::string_view text) {
  static constexpr std::string_view kKept = "-_.!~*'()";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || kKept.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

void check_sent_command(std::string_view command) {
  // A page cannot send a string that is not Unicode; and the URL parser
  // removes "." and ".." as path segments before anyone reads them.
  if (!fuzz::is_strict_utf8(command) || command == "." || command == "..") return;
  for (const bool raw : {false, true}) {
    const std::string url =
        "vanu-ipc://localhost/" + encode_uri_component(command) + (raw ? "?body=raw" : "");
    const auto target = shell::parse_bridge_address(url);
    if (command.empty()) {
      fuzz::require(!target.has_value(), "an address without a command names none");
      continue;
    }
    fuzz::require(target.has_value(), "an address the bridge script makes parses");
    fuzz::require(target->command == command, "the command comes back as the page sent it");
    fuzz::require(target->raw_body == raw, "?body=raw is read as sent");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto target = shell::parse_bridge_address(text);
  if (target) {
    fuzz::require(shell::url_path(text).has_value(),
                  "the bridge parses only addresses the URL parser takes");
    fuzz::require(!target->command.empty(), "a parsed address names a command");
  }
  check_sent_command(text);
  return 0;
}
