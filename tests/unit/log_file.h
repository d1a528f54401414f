// Points the debug log at a fresh temporary profile directory for one test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "profile_variable.h"

namespace vanu::testing {

class TemporaryProfile {
 public:
  TemporaryProfile() {
    std::random_device random;
    directory_ = std::filesystem::temp_directory_path() /
                 ("vanu-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directory(directory_);
    set_profile_variable(directory_.string());
  }
  ~TemporaryProfile() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path log_path() const { return directory_ / "vanu_debug.log"; }

  std::string log() const {
    std::ifstream in(log_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::string text = log();
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

 private:
  std::filesystem::path directory_;
};

}  // namespace vanu::testing
