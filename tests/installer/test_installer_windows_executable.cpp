#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "windows_executable.h"

namespace {

using installer::is_windows_executable;

// A DOS header pointing at a PE signature at `pe`, followed by a COFF file
// header whose characteristics are `flags`.
std::string image(std::uint32_t pe, std::uint16_t flags) {
  std::string bytes(pe + 24, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<char>((pe >> (8 * i)) & 0xFF);
  bytes.replace(pe, 4, std::string("PE\0\0", 4));
  bytes[pe + 22] = static_cast<char>(flags & 0xFF);
  bytes[pe + 23] = static_cast<char>(flags >> 8);
  return bytes;
}

std::string this_program() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(WindowsExecutable, TakesProgramsOnly) {
  const std::string program = image(0x80, 0x0022);
  std::string moved_signature = program;
  moved_signature[0x3C] = 0x40;
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"a web page", "<!DOCTYPE html><html><body>Not found</body></html>"},
      {"MZ alone", "MZ"},
      {"no PE signature where the header points", moved_signature},
      {"header pointing past the end", program.substr(0, 0x80)},
      {"header pointing at the last bytes", program.substr(0, 0x80 + 20)},
      {"header pointing far beyond", image(0x80, 0x0022).replace(0x3C, 4, "\xFF\xFF\xFF\xFF")},
      {"a library", image(0x80, 0x2022)},
      {"an object that is no image", image(0x80, 0x0020)},
      {"lower-case mz", "mz" + program.substr(2)},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(is_windows_executable(bytes));
  }
  EXPECT_TRUE(is_windows_executable(program));
  EXPECT_TRUE(is_windows_executable(this_program()));
}

}  // namespace
