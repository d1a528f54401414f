/*
 * Makes and removes scratch directories for tests, and reads paths and files back as plain bytes.
 */
#include "temporary_directory.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace vanu_test {
namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() {
  static std::atomic<unsigned> made{0};
  // The process id separates test programs running side by side, the counter directories within
  // one.
  path_ = fs::temp_directory_path() /
          ("vanu-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(made++));
  fs::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
  // Read-only files would stop the removal.
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(path_, ignored);
}

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  // Copies the UTF-8 bytes unchanged into ordinary chars.
  return std::string(text.begin(), text.end());
}

std::string read_file(const fs::path& path) {
  // Binary mode keeps "\r\n" as written.
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace vanu_test
