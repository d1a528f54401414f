/*
 * Builds small PE files in memory and checks which of them is_windows_executable takes. image()
 * lays out headers with no code behind them, with16() patches one field in a copy, and many
 * refused cases spoil a single detail of an accepted file. The running test's own file is the last
 * case, a really linked program beside the built ones.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "windows_executable.h"

namespace {

using installer::is_windows_executable;

constexpr std::uint32_t kPe = 0x80;
// Past the 4-byte signature and 16 bytes into the file header: 0x80 + 20 = 148.
constexpr std::size_t kOptionalSizeField = kPe + 20;
constexpr std::size_t kOptional = kPe + 24;

// Writes low byte first into its own copy, so the caller's string stays as it was. Both at and at
// + 1 must lie inside the string.
std::string with16(std::string bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
  return bytes;
}

// The headers of a program as the loader reads them: a DOS header pointing at
// a PE signature at `pe`, a COFF file header for `machine` whose
// characteristics are `flags`, and an optional header of `optional_size`
// bytes with `magic` for the GUI subsystem.
std::string image(std::uint32_t pe, std::uint16_t flags, std::uint16_t machine = 0x8664,
                  std::uint16_t magic = 0x20B, std::uint16_t optional_size = 240) {
  // 24 is the signature's 4 bytes plus the file header's 20, so the default image at 0x80 has 128
  // + 24 + 240 = 392 bytes. pe must be at least 0x40, or the signature would overwrite the offset
  // field at 0x3C.
  std::string bytes(pe + 24 + optional_size, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<char>((pe >> (8 * i)) & 0xFF);
  // The explicit length keeps the two NUL bytes, which a plain C string would lose.
  bytes.replace(pe, 4, std::string("PE\0\0", 4));
  bytes = with16(bytes, pe + 4, machine);
  bytes = with16(bytes, pe + 20, optional_size);
  bytes = with16(bytes, pe + 22, flags);
  if (optional_size >= 2) bytes = with16(bytes, pe + 24, magic);
  // The subsystem takes bytes 68 and 69, so a shorter header has no room for it.
  if (optional_size >= 70) bytes = with16(bytes, pe + 24 + 68, 2);
  return bytes;
}

std::string this_program() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(WindowsExecutable, TakesProgramsOnly) {
  const std::string program = image(kPe, 0x0022);
  std::string moved_signature = program;
  // Points the header at 0x40, where the image holds only zeros.
  moved_signature[0x3C] = 0x40;
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"a web page", "<!DOCTYPE html><html><body>Not found</body></html>"},
      {"MZ alone", "MZ"},
      {"no PE signature where the header points", moved_signature},
      {"header pointing past the end", program.substr(0, kPe)},
      {"header pointing at the last bytes", program.substr(0, kPe + 20)},
      {"header pointing far beyond", image(kPe, 0x0022).replace(0x3C, 4, "\xFF\xFF\xFF\xFF")},
      {"a library", image(kPe, 0x2022)},
      {"an object that is no image", image(kPe, 0x0020)},
      {"lower-case mz", "mz" + program.substr(2)},
      // Found by fuzzing: the loader reads the whole optional header.
      {"no optional header", image(kPe, 0x0022, 0x8664, 0x20B, 0)},
      {"file cut inside the optional header", program.substr(0, program.size() - 1)},
      {"optional header without its fixed fields", image(kPe, 0x0022, 0x8664, 0x20B, 70)},
      {"a machine a 64-bit Windows does not start", image(kPe, 0x0022, 0xAA64)},
      {"x64 with a PE32 optional header", image(kPe, 0x0022, 0x8664, 0x10B)},
      {"x86 with a PE32+ optional header", image(kPe, 0x0022, 0x014C, 0x20B, 224)},
      {"a driver: the native subsystem", with16(program, kOptional + 68, 1)},
      {"an EFI application", with16(program, kOptional + 68, 10)},
      {"optional size claiming more than the file",
       with16(program, kOptionalSizeField, static_cast<std::uint16_t>(241))},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(is_windows_executable(bytes));
  }
  // The refusals derived from program mean something only if program itself is taken.
  EXPECT_TRUE(is_windows_executable(program));
  EXPECT_TRUE(is_windows_executable(image(kPe, 0x0102, 0x014C, 0x10B, 224))) << "x86";
  EXPECT_TRUE(is_windows_executable(with16(program, kOptional + 68, 3))) << "console";
  EXPECT_TRUE(is_windows_executable(this_program()));
}

}  // namespace
