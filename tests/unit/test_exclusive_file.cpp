// A file made only where no file has its name: of several creators of one
// name at the same time, exactly one gets it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/os/exclusive_file.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Every test gets a folder of its own, named after the test plus a random number, so that parallel
// or repeated runs do not meet each other's files. TearDown removes it with everything inside.
class ExclusiveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / (std::string("vanu-exclusive-") + test->name() + "-" +
                                           std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The name is UTF-8 and goes through u8path, so that it is not read in the system's own encoding
  // where that differs.
  std::string path(const std::string& name) const { return (folder_ / fs::u8path(name)).string(); }

  fs::path folder_;
};

TEST_F(ExclusiveFileTest, ANameIsCreatedEmptyOnceAndThenTaken) {
  const std::string name = path("报告.pdf");
  EXPECT_EQ(create_exclusive_file(name), NameClaim::Claimed);
  EXPECT_EQ(fs::file_size(fs::u8path(name)), 0u);
  EXPECT_EQ(create_exclusive_file(name), NameClaim::Taken);
}

TEST_F(ExclusiveFileTest, AnExistingFileIsNeitherTakenOverNorEmptied) {
  const std::string name = path("mine.txt");
  std::ofstream(fs::u8path(name)) << "the user's own file";
  EXPECT_EQ(create_exclusive_file(name), NameClaim::Taken);
  // The size must still be that of the text, 19 bytes; an open that truncated the file would leave
  // 0 even if the result were right.
  EXPECT_EQ(fs::file_size(fs::u8path(name)), std::string("the user's own file").size());
}

TEST_F(ExclusiveFileTest, AFolderOfThatNameTakesIt) {
  fs::create_directory(folder_ / "sub");
  EXPECT_EQ(create_exclusive_file(path("sub")), NameClaim::Taken);
}

// A missing parent must not be reported as Taken, because claim_free_name goes on to the next
// number after Taken but gives up after Refused.
TEST_F(ExclusiveFileTest, AMissingFolderIsARefusal) {
  EXPECT_EQ(create_exclusive_file(path("missing/a.txt")), NameClaim::Refused);
}

TEST_F(ExclusiveFileTest, OfCreatorsRacingForOneNameExactlyOneWins) {
  constexpr int kCreators = 8;
  constexpr int kRounds = 50;
  // Each round uses a fresh name, since a name can be won only once, and repeating the race makes
  // an unlucky overlap more likely to show.
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = path("race-" + std::to_string(round));
    std::atomic<int> ready{0};
    std::atomic<int> created{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> creators;
    for (int i = 0; i < kCreators; ++i) {
      creators.emplace_back([&] {
        // All start together, so that their creates meet.
        ready.fetch_add(1);
        while (ready.load() < kCreators) std::this_thread::yield();
        switch (create_exclusive_file(name)) {
          case NameClaim::Claimed:
            created.fetch_add(1);
            break;
          case NameClaim::Taken:
            taken.fetch_add(1);
            break;
          // A refusal is counted nowhere, so it makes the sums below fall short of the eight
          // creators and fails the round.
          case NameClaim::Refused:
            break;
        }
      });
    }
    for (auto& creator : creators) creator.join();
    ASSERT_EQ(created.load(), 1) << "round " << round;
    ASSERT_EQ(taken.load(), kCreators - 1) << "round " << round;
  }
}

}  // namespace
}  // namespace shell
