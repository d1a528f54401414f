// A fresh, empty directory for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace vanu_test {

class TemporaryDirectory {
 public:
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The path as the shell's UTF-8 interfaces take it.
std::string utf8_of(const std::filesystem::path& path);

// The whole content of a file, or empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace vanu_test
