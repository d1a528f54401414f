// The file name a download is saved under, from whatever name the server
// (Content-Disposition) or the address suggests. The GTK backend first makes
// the suggestion valid UTF-8, as here; the cleaned name is then never empty,
// never holds a path separator, a control character or a text-direction
// mark, never starts with a dot or a blank nor ends with one, stays within
// 200 bytes and is valid UTF-8. Its numbered alternatives keep all that but
// the length, which stays within a file system's 255 bytes.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "property.h"
#include "shell/downloads/download_names.h"
#include "strict_utf8.h"

namespace {

// Reads well-formed UTF-8 only.
char32_t code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
  }
  i += length;
  return code;
}

bool is_control_or_direction_mark(char32_t code) {
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
  // Marks and embeddings, overrides and isolates of the bidirectional algorithm.
  const bool direction = code == 0x061C || code == 0x200E || code == 0x200F ||
                         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
  return control || direction;
}

void check_plain_name(std::string_view name, std::size_t max_bytes) {
  fuzz::require(!name.empty(), "a name is never empty");
  fuzz::require(name.size() <= max_bytes, "a name stays within its byte cap");
  fuzz::require(name.find_first_of("/\\") == std::string_view::npos,
                "a name holds no path separator");
  fuzz::require(fuzz::is_strict_utf8(name), "a name is valid UTF-8");
  fuzz::require(name.front() != '.' && name.front() != ' ', "a name starts with no dot or blank");
  for (std::size_t i = 0; i < name.size();) {
    fuzz::require(!is_control_or_direction_mark(code_point(name, i)),
                  "a name holds no control character or direction mark");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A suggestion reaches the backend as a C string.
  const std::string suggested(reinterpret_cast<const char*>(data), size);
  const std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(suggested.c_str(), -1),
                                                        g_free);
  const std::string name = shell::safe_file_name(valid.get());
  check_plain_name(name, 200);
  fuzz::require(name.back() != '.' && name.back() != ' ', "a name ends with no dot or blank");
  for (const int n : {1, 99999}) {
    check_plain_name(shell::numbered_file_name(name, n), 255);
  }
  return 0;
}
