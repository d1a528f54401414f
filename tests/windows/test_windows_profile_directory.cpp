/*
 * Checks how a file name is joined to a directory and how USERPROFILE is read as UTF-8. The
 * joining cases are plain text in and out. The profile cases change the environment of the whole
 * process, so each test first creates a UserProfileVariable, whose destructor puts the saved state
 * back even after a failed assertion.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "shell/os/profile_directory.h"

namespace {

using shell::join_path;
using shell::profile_directory;

// Sets USERPROFILE for one test and puts the previous state back afterwards.
class UserProfileVariable {
 public:
  UserProfileVariable() {
    // Without a buffer the call counts the terminator too, so a variable that is set but empty
    // gives 1 and an unset one gives 0.
    const DWORD length = GetEnvironmentVariableW(kName, nullptr, 0);
    if (length > 0) {
      std::wstring value(length, L'\0');
      // This call's result leaves the terminator out: for C:\a the buffer holds 5 units and is cut
      // to 4.
      value.resize(GetEnvironmentVariableW(kName, value.data(), length));
      saved_ = value;
    }
  }
  ~UserProfileVariable() { set(saved_); }

  // Empty: the variable is removed.
  void set(const std::optional<std::wstring>& value) {
    ASSERT_TRUE(SetEnvironmentVariableW(kName, value ? value->c_str() : nullptr));
  }

 private:
  static constexpr const wchar_t* kName = L"USERPROFILE";
  std::optional<std::wstring> saved_;
};

TEST(JoinPath, FollowsTheWindowsRule) {
  struct Case {
    const char* directory;
    const char* expected;
  };
  // A bare drive gets no separator, since C:\name would mean the root and not the drive's current
  // directory; 1: is no drive letter and gets one.
  const Case cases[] = {
      {"C:", "C:vanu_debug.log"},
      {"z:", "z:vanu_debug.log"},
      {"C:\\", "C:\\vanu_debug.log"},
      {"\\\\server\\share\\", "\\\\server\\share\\vanu_debug.log"},
      {"\\\\server\\share", "\\\\server\\share\\vanu_debug.log"},
      {"D:\\Users\\x", "D:\\Users\\x\\vanu_debug.log"},
      {"", "vanu_debug.log"},
      {"D:/Users/x/", "D:/Users/x/vanu_debug.log"},
      {"D:\\Users\\x\\", "D:\\Users\\x\\vanu_debug.log"},
      {"C:\\用户\\瓦努", "C:\\用户\\瓦努\\vanu_debug.log"},
      {"relative", "relative\\vanu_debug.log"},
      {"1:", "1:\\vanu_debug.log"},
  };
  for (const auto& [directory, expected] : cases) {
    SCOPED_TRACE(directory);
    EXPECT_EQ(join_path(directory, "vanu_debug.log"), expected);
  }
}

TEST(ProfileDirectory, ReadsUserProfileAsUtf8) {
  UserProfileVariable variable;
  // Far longer than MAX_PATH.
  const std::wstring long_value = L"C:\\" + std::wstring(700, L'\u74e6');
  // 703 UTF-16 units become 2103 bytes: 3 for the prefix and 3 for each of the 700 characters.
  std::string long_expected = "C:\\";
  for (int i = 0; i < 700; ++i) long_expected += "瓦";
  const std::pair<std::optional<std::wstring>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {L"", ""},
      {L"C:\\users\\vanu", "C:\\users\\vanu"},
      {L"C:\\\u7528\u6237\\\u74e6\u52aa", "C:\\用户\\瓦努"},
      {L"C:\\\xD83D\xDE00", "C:\\\xF0\x9F\x98\x80"},
      {L"C:\\x\xD800y", std::nullopt},
      {long_value, long_expected},
  };
  // One after another, so each call must see the value set just before it.
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value ? std::to_string(value->size()) + " UTF-16 units" : "unset");
    variable.set(value);
    EXPECT_EQ(profile_directory(), expected);
  }
}

TEST(ProfileDirectory, SeesChangesMadeThroughTheCRuntime) {
  UserProfileVariable variable;
  variable.set(L"C:\\before");
  // This first read would fill a cache, if there were one, and the read after _wputenv would then
  // still return the old value.
  ASSERT_EQ(profile_directory(), "C:\\before");
  ASSERT_EQ(_wputenv(L"USERPROFILE=C:\\\u74e6\u52aa"), 0);
  EXPECT_EQ(profile_directory(), "C:\\瓦努");
}

}  // namespace
