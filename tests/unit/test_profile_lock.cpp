// The profile folder's lock: one holder at a time, whoever asks, and free
// again once its holder lets go.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "shell/os/profile_lock.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

class ProfileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("vanu-profile-lock-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(ProfileLockTest, OneHolderAtATimeAndFreeOnceItLetsGo) {
  {
    auto first = ProfileLock::take(folder_.string());
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(first.value().has_value());
    EXPECT_TRUE(fs::exists(ProfileLock::path_in(folder_.string())));
    // Another open of the lock file, as another process makes.
    auto second = ProfileLock::take(folder_.string());
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_FALSE(second.value().has_value()) << "two holders of one profile";
  }
  auto again = ProfileLock::take(folder_.string());
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_TRUE(again.value().has_value()) << "the lock outlived its holder";
}

TEST_F(ProfileLockTest, AFolderThatIsNotThereIsAnError) {
  const auto lock = ProfileLock::take((folder_ / "missing").string());
  EXPECT_FALSE(lock);
}

}  // namespace
}  // namespace shell
