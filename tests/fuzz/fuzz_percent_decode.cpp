// Percent-decoding of addresses' paths. Decoding never lengthens the text,
// leaves text without "%" as it is, and undoes any escaping of any bytes,
// upper- or lower-case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "property.h"
#include "shell/formats/percent_decode.h"

namespace {

std::string escape_every_byte(std::string_view bytes, const char* digits) {
  std::string escaped;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    escaped += '%';
    escaped += digits[byte >> 4];
    escaped += digits[byte & 0xF];
  }
  return escaped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string decoded = shell::percent_decode(text);
  fuzz::require(decoded.size() <= text.size(), "decoding never lengthens the text");
  if (text.find('%') == std::string_view::npos) {
    fuzz::require(decoded == text, "text without an escape decodes to itself");
  }
  fuzz::require(shell::percent_decode(escape_every_byte(text, "0123456789ABCDEF")) == text,
                "upper-case escapes of any bytes decode to those bytes");
  fuzz::require(shell::percent_decode(escape_every_byte(text, "0123456789abcdef")) == text,
                "lower-case escapes of any bytes decode to those bytes");
  return 0;
}
