#include "windows_executable.h"

#include <cstddef>
#include <cstdint>

namespace installer {
namespace {

// Offsets and flags of the PE format (winnt.h), spelled out so the check
// reads the same on any host.
constexpr std::size_t pe_offset_field = 0x3C;
constexpr std::size_t characteristics_offset = 4 + 18;  // signature, then COFF header field
constexpr std::uint16_t executable_image = 0x0002;
constexpr std::uint16_t dynamic_library = 0x2000;

std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

bool is_windows_executable(std::string_view bytes) {
  if (bytes.size() < pe_offset_field + 4 || !bytes.starts_with("MZ")) return false;
  const std::size_t pe = little_endian(bytes, pe_offset_field, 4);
  if (pe > bytes.size() || bytes.size() - pe < characteristics_offset + 2) return false;
  if (bytes.substr(pe, 4) != std::string_view("PE\0\0", 4)) return false;
  const auto flags =
      static_cast<std::uint16_t>(little_endian(bytes, pe + characteristics_offset, 2));
  return (flags & executable_image) != 0 && (flags & dynamic_library) == 0;
}

}  // namespace installer
