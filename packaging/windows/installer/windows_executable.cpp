#include "windows_executable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace installer {
namespace {

// Offsets and values of the PE format (winnt.h), spelled out so the check
// reads the same on any host. Offsets below are from the PE signature.
constexpr std::size_t pe_offset_field = 0x3C;
constexpr std::size_t machine_offset = 4;
constexpr std::size_t optional_size_offset = 4 + 16;
constexpr std::size_t characteristics_offset = 4 + 18;
constexpr std::size_t optional_header_offset = 4 + 20;
constexpr std::size_t subsystem_offset = 68;  // in the optional header, PE32 and PE32+ alike
constexpr std::uint16_t executable_image = 0x0002;
constexpr std::uint16_t dynamic_library = 0x2000;
constexpr std::uint16_t windows_gui = 2;
constexpr std::uint16_t windows_console = 3;

// What a 64-bit Windows starts: x86 programs in PE32, x64 ones in PE32+, each
// optional header holding at least its fixed fields (up to NumberOfRvaAndSizes).
struct Format {
  std::uint16_t machine;
  std::uint16_t magic;
  std::size_t fixed_fields;
};
constexpr Format formats[] = {{0x014C, 0x010B, 96}, {0x8664, 0x020B, 112}};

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
  if (pe > bytes.size() || bytes.size() - pe < optional_header_offset) return false;
  if (bytes.substr(pe, 4) != std::string_view("PE\0\0", 4)) return false;
  // The loader reads the whole optional header: a file cut inside it is no program.
  const std::size_t optional = pe + optional_header_offset;
  const std::size_t optional_size = little_endian(bytes, pe + optional_size_offset, 2);
  if (bytes.size() - optional < optional_size) return false;
  const std::uint32_t machine = little_endian(bytes, pe + machine_offset, 2);
  const auto* format = std::find_if(std::begin(formats), std::end(formats),
                                    [machine](const Format& f) { return f.machine == machine; });
  if (format == std::end(formats) || optional_size < format->fixed_fields) return false;
  if (little_endian(bytes, optional, 2) != format->magic) return false;
  const std::uint32_t subsystem = little_endian(bytes, optional + subsystem_offset, 2);
  if (subsystem != windows_gui && subsystem != windows_console) return false;
  const auto flags =
      static_cast<std::uint16_t>(little_endian(bytes, pe + characteristics_offset, 2));
  return (flags & executable_image) != 0 && (flags & dynamic_library) == 0;
}

}  // namespace installer
