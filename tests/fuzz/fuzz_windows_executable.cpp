// The installer helper's check of the downloaded bootstrapper before it runs
// it. The check must take exactly what the Windows loader would start as a
// program on a 64-bit Windows, judged by the headers (the layout of winnt.h):
// the DOS header "MZ" whose e_lfanew points at "PE\0\0" inside the file; a
// COFF file header for x86 or x64; the optional header of that machine's
// format (PE32 or PE32+), whole, with at least its fixed fields, inside the
// file; the Windows GUI or console subsystem; an executable image that is not
// a library. A web page, a library, a truncated or a foreign file is refused.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "property.h"
#include "windows_executable.h"

namespace {

// Fields read as the loader reads them: little-endian, at their offsets.
template <class T>
bool read(std::string_view file, std::size_t at, T& value) {
  if (at > file.size() || file.size() - at < sizeof(T)) return false;
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, file.data() + at, sizeof(T));
  value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{bytes[i]} << (8 * i));
  return true;
}

bool loader_would_start(std::string_view file) {
  std::uint16_t dos_magic = 0;
  std::uint32_t nt_offset = 0;
  if (!read(file, 0, dos_magic) || dos_magic != 0x5A4D) return false;  // "MZ"
  if (!read(file, 0x3C, nt_offset)) return false;
  std::uint32_t signature = 0;
  if (!read(file, nt_offset, signature) || signature != 0x00004550) return false;  // "PE\0\0"
  const std::size_t file_header = std::size_t{nt_offset} + 4;
  std::uint16_t machine = 0, optional_size = 0, characteristics = 0;
  if (!read(file, file_header + 0, machine) || !read(file, file_header + 16, optional_size) ||
      !read(file, file_header + 18, characteristics)) {
    return false;
  }
  const std::size_t optional = file_header + 20;
  std::uint16_t magic = 0, subsystem = 0;
  if (!read(file, optional, magic) || !read(file, optional + 68, subsystem)) return false;
  const bool x86 = machine == 0x014C && magic == 0x10B;  // IMAGE_FILE_MACHINE_I386, PE32
  const bool x64 = machine == 0x8664 && magic == 0x20B;  // IMAGE_FILE_MACHINE_AMD64, PE32+
  const std::size_t fixed_fields = x86 ? 96 : 112;       // up to NumberOfRvaAndSizes
  const bool whole = optional_size >= fixed_fields && file.size() - optional >= optional_size;
  const bool windows_program = subsystem == 2 || subsystem == 3;  // GUI, console
  const bool executable = (characteristics & 0x0002) != 0;        // IMAGE_FILE_EXECUTABLE_IMAGE
  const bool library = (characteristics & 0x2000) != 0;           // IMAGE_FILE_DLL
  return (x86 || x64) && whole && windows_program && executable && !library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const bool taken = installer::is_windows_executable(file);
  const bool loadable = loader_would_start(file);
  fuzz::require(!taken || loadable, "the helper runs only what the loader would start");
  fuzz::require(!loadable || taken, "the helper runs what the loader would start");
  return 0;
}
