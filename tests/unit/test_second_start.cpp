/*
 * Checks what a newly started program does when another may already run on the same profile. The
 * step is a pure function of what the start found and how long it has waited, so a table can cover
 * it without real processes or sleeps. The other tests cover the name that marks a profile as
 * claimed and the texts shown to the user.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shell/start_checks/second_start.h"

namespace shell {
namespace {

using std::chrono::milliseconds;

struct StepCase {
  const char* what;
  SecondStartLook look;
  SecondStartStep step;
};

// The claim is decided first, then an answer, and the time waited counts only when both are
// missing. The limit itself is already too late: one millisecond less still looks again, exactly
// the limit refuses.
TEST(SecondStart, StepFollowsWhatTheStartFound) {
  const StepCase cases[] = {
      {"first on the profile", {true, false, milliseconds(0)}, SecondStartStep::RunHere},
      {"claim taken over from a program that ended",
       {true, false, kSecondStartWaitLimit * 2},
       SecondStartStep::RunHere},
      // A claim held wins over a window of a program that is ending.
      {"claim and a window going", {true, true, milliseconds(0)}, SecondStartStep::RunHere},
      {"running program answers", {false, true, milliseconds(0)}, SecondStartStep::HandOver},
      {"answers late", {false, true, kSecondStartWaitLimit * 2}, SecondStartStep::HandOver},
      {"running program still starting",
       {false, false, milliseconds(0)},
       SecondStartStep::LookAgain},
      {"just before the limit",
       {false, false, kSecondStartWaitLimit - milliseconds(1)},
       SecondStartStep::LookAgain},
      {"never answered", {false, false, kSecondStartWaitLimit}, SecondStartStep::Refuse},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(next_second_start_step(c.look), c.step) << c.what;
  }
}

TEST(SecondStart, ClaimNameIsPerProfileAndSafeForKernelNames) {
  const std::string name =
      profile_claim_name("com.vanu.app", "C:\\Users\\a\\AppData\\Local\\x", true);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(name.rfind("com.vanu.app.", 0), 0u) << name;
  EXPECT_EQ(name, profile_claim_name("com.vanu.app", "c:\\users\\A\\appdata\\local\\X", true))
      << "Windows compares paths without case";
  // With the flag false, case matters, so these two paths must give different names.
  EXPECT_NE(profile_claim_name("id", "/home/a", false), profile_claim_name("id", "/home/A", false));
  EXPECT_NE(name, profile_claim_name("com.vanu.app", "C:\\Users\\b\\AppData\\Local\\x", true));
  EXPECT_NE(name, profile_claim_name("com.vanu.other", "C:\\Users\\a\\AppData\\Local\\x", true));
  // No backslash: a kernel object's name would take it for a namespace.
  const std::string odd = profile_claim_name("a\\b/c 瓦努" + std::string(200, 'z'), "f", true);
  // Finding no character outside the list means the slash, the space and the Chinese characters
  // were all replaced or dropped.
  EXPECT_EQ(
      odd.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-"),
      std::string::npos)
      << odd;
  // The identifier holds 200 letters z, so the name has to be shortened to pass.
  EXPECT_LE(odd.size(), 100u);
}

TEST(SecondStart, DialogTextsNameTheProgramAndWhatToDo) {
  const std::string running = already_running_text("瓦努", "C:\\p");
  EXPECT_NE(running.find("瓦努已在运行"), std::string::npos);
  EXPECT_NE(running.find("C:\\p"), std::string::npos);
  const std::string other = other_version_running_text("瓦努");
  EXPECT_NE(other.find("另一个版本的瓦努正在运行"), std::string::npos);
  EXPECT_NE(other.find("请先关闭"), std::string::npos);
}

}  // namespace
}  // namespace shell
