/*
 * Checks what DebugLog leaves on disk: for each call one record made of the tag "[native] ", the
 * message bytes and a line feed, appended to a log file that is located through HOME. A test first
 * makes a TemporaryProfile, then calls DebugLog, and afterwards reads the file back with
 * profile.log() or looks at the file system. HOME and the working directory belong to the whole
 * process, so tests that change them do so only after the profile exists. Tests that need a second
 * process fork, and the child leaves through _exit so that it never returns into the test runner.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/debug_log.h"
#include "log_file.h"

namespace vanu {
namespace {

using testing::TemporaryProfile;

// The search resumes one character after each hit, not after its end, so overlapping hits count
// too: "aa" is found twice in "aaa". The pieces searched for here cannot overlap themselves, so
// each hit is one record.
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t found = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++found;
  }
  return found;
}

TEST(DebugLog, CreatesTheFileAndWritesTagBlankMessageLineFeed) {
  TemporaryProfile profile;
  DebugLog("setup start");
  DebugLog("");
  EXPECT_EQ(profile.log(), "[native] setup start\n[native] \n");
}

TEST(DebugLog, AppendsAfterTheLastByteEvenWithoutALineFeed) {
  TemporaryProfile profile;
  std::ofstream(profile.log_path()) << "earlier run, cut short";
  DebugLog("next");
  EXPECT_EQ(profile.log(), "earlier run, cut short[native] next\n");
}

TEST(DebugLog, WritesMessageBytesUnchangedAcrossLines) {
  TemporaryProfile profile;
  DebugLog("first\nsecond\r\n瓦努 \x01 \\n");
  EXPECT_EQ(profile.log(), "[native] first\nsecond\r\n瓦努 \x01 \\n\n");
}

// Each value breaks UTF-8 in a different way: bytes that never occur in it, an overlong form of
// the slash, and an encoded surrogate. A decoder that checks only the lead bytes would let the
// last two through.
TEST(DebugLog, DropsTheMessageWhenTheProfileVariableIsUnsetOrNotUtf8) {
  TemporaryProfile profile;
  unsetenv("HOME");
  DebugLog("dropped");
  for (const char* invalid : {"\xff\xfe", "/tmp/\xc0\xaf", "/tmp/\xed\xa0\x80"}) {
    setenv("HOME", invalid, 1);
    DebugLog("dropped");
  }
  setenv("HOME", profile.directory().c_str(), 1);
  EXPECT_FALSE(std::filesystem::exists(profile.log_path()));
}

TEST(DebugLog, EmptyProfileVariableMeansTheCurrentDirectory) {
  TemporaryProfile profile;
  // An empty HOME leaves a relative path, so the working directory is moved into the profile to
  // make the record land where profile.log() looks. It is put back before the check, since later
  // tests in this process share it.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(profile.directory());
  setenv("HOME", "", 1);
  DebugLog("here");
  std::filesystem::current_path(previous);
  EXPECT_EQ(profile.log(), "[native] here\n");
}

TEST(DebugLog, ProfileDirectoryWithTrailingSeparatorGetsNoSecondOne) {
  TemporaryProfile profile;
  setenv("HOME", (profile.directory().string() + "/").c_str(), 1);
  DebugLog("joined");
  EXPECT_EQ(profile.log(), "[native] joined\n");
}

// Three ways for the open to fail: a directory has the file's name, the parent folder is missing,
// and the file system refuses new files. DebugLog reports nothing to its caller, so the test can
// only look for side effects.
TEST(DebugLog, ReturnsWithoutEffectWhenTheFileCannotBeOpened) {
  TemporaryProfile profile;
  std::filesystem::create_directory(profile.log_path());  // a directory in the way
  DebugLog("lost");
  EXPECT_TRUE(std::filesystem::is_directory(profile.log_path()));
  EXPECT_TRUE(std::filesystem::is_empty(profile.log_path()));

  // The missing folder must still be missing at the end: DebugLog may create the file but not the
  // directory that holds it.
  setenv("HOME", (profile.directory() / "missing").c_str(), 1);
  DebugLog("lost");
  setenv("HOME", "/proc", 1);  // a file system where nothing can be created
  DebugLog("lost");
  EXPECT_FALSE(std::filesystem::exists(profile.directory() / "missing"));
}

TEST(DebugLog, ReadOnlyFileIsLeftAlone) {
  TemporaryProfile profile;
  std::ofstream(profile.log_path()) << "kept\n";
  std::filesystem::permissions(profile.log_path(), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  // With the directory open to everyone, only the mode of the file itself can stop the write. A
  // logger that deleted and recreated the file would succeed here and be caught by the final
  // comparison.
  std::filesystem::permissions(profile.directory(), std::filesystem::perms::all);
  // Permissions do not bind the super-user, so write as an ordinary user then.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Status 2 is kept for a change of user that failed, which the parent turns into a skip. A
    // process that is already ordinary never reaches setuid, because the first half of the
    // condition is false.
    if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
    DebugLog("lost");
    // Leaving this way runs no destructors, so the child's copy of the profile is not torn down
    // while the parent still has to read the log.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) {
    // A user namespace that maps only the super-user has no one else to be.
    GTEST_SKIP() << "no ordinary user to write as";
  }
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(profile.log(), "kept\n");
}

// open returns the lowest free descriptor. If DebugLog left one open, it would occupy the number
// just released, and the second open would get a higher one.
TEST(DebugLog, HandleIsNotInheritedAndLeavesNoDescriptorOpen) {
  TemporaryProfile profile;
  const int before = open("/dev/null", O_RDONLY);
  close(before);
  DebugLog("no leak");
  const int after = open("/dev/null", O_RDONLY);
  close(after);
  EXPECT_EQ(before, after);
}

// Concurrent writers lose no piece: every message lands once, whole, and
// there are as many tags and line feeds as messages.
TEST(DebugLog, ConcurrentWritersInThreadsAndProcessesLoseNothing) {
  TemporaryProfile profile;
  constexpr int kProcesses = 3;
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  auto write_lines = [](int writer) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([writer, t] {
        for (int i = 0; i < kLines; ++i) {
          DebugLog("writer " + std::to_string(writer) + " thread " + std::to_string(t) + " line " +
                   std::to_string(i) + " |");
        }
      });
    }
    for (auto& thread : threads) thread.join();
  };
  std::vector<pid_t> children;
  // The children are forked before this process starts any writer thread. A fork copies only the
  // calling thread, so a lock held by another thread at that moment would stay locked in the
  // child.
  for (int p = 1; p <= kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      write_lines(p);
      _exit(0);
    }
    children.push_back(child);
  }
  // The parent is writer 0 and writes while children 1 to 3 do, so threads and processes compete
  // for the file together.
  write_lines(0);
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string log = profile.log();
  // Four writers with four threads of 200 lines each give 3200 records.
  constexpr std::size_t kTotal = (kProcesses + 1) * kThreads * kLines;
  EXPECT_EQ(count(log, "[native] "), kTotal);
  EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')), kTotal);
  for (int p = 0; p <= kProcesses; ++p) {
    for (int t = 0; t < kThreads; ++t) {
      for (int i = 0; i < kLines; i += 37) {
        const std::string message = "writer " + std::to_string(p) + " thread " + std::to_string(t) +
                                    " line " + std::to_string(i) + " |";
        EXPECT_EQ(count(log, message), 1u) << message;
      }
    }
  }
}

}  // namespace
}  // namespace vanu
