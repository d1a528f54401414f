// Points the debug log at a fresh temporary profile directory for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "profile_variable.h"

namespace vanu::testing {

// Names the profile of a test whose death-test child runs it again in a new
// process (Windows has no fork), so that the child logs where the test reads.
inline constexpr char kInheritedProfile[] = "VANU_TEST_INHERITED_PROFILE";

class TemporaryProfile {
 public:
  TemporaryProfile() {
    if (const char* inherited = std::getenv(kInheritedProfile)) {
      directory_ = inherited;
      owned_ = false;
      set_profile_variable(directory_.string());
      return;
    }
    std::random_device random;
    directory_ = std::filesystem::temp_directory_path() /
                 ("vanu-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directory(directory_);
    set_profile_variable(directory_.string());
  }
  ~TemporaryProfile() {
    if (!owned_) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // For the death tests that follow, until the returned share goes.
  class Share {
   public:
    explicit Share(const std::filesystem::path& directory) {
      set_environment_variable(kInheritedProfile, directory.string().c_str());
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { set_environment_variable(kInheritedProfile, nullptr); }
  };
  Share share_with_death_test_child() const { return Share(directory_); }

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
  bool owned_ = true;
};

}  // namespace vanu::testing
