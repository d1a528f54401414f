// When a view loads its dead frames again, and the script that does it.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/load/frame_recovery.h"

namespace {

using namespace std::chrono_literals;
using shell::FrameRecovery;

constexpr char kPlayer[] = "https://player.example/embed/42";

TEST(FrameRecovery, FramesAreReloadedOnceInThirtySeconds) {
  FrameRecovery recovery;
  const auto start = FrameRecovery::Clock::now();
  struct Step {
    std::chrono::seconds at;
    bool reloaded;
  };
  // A second death within the guard's window would only loop; after it the
  // frames are loaded again.
  for (const Step& step :
       {Step{0s, true}, Step{5s, false}, Step{40s, true}, Step{69s, false}, Step{100s, true}}) {
    SCOPED_TRACE(step.at.count());
    EXPECT_EQ(recovery.frames_ended({kPlayer}, start + step.at).has_value(), step.reloaded);
  }
}

TEST(FrameRecovery, NoFrameToReloadTakesNoTurn) {
  FrameRecovery recovery;
  const auto now = FrameRecovery::Clock::now();
  EXPECT_FALSE(recovery.frames_ended({}, now));
  EXPECT_TRUE(recovery.frames_ended({kPlayer}, now));
}

TEST(FrameRecovery, TheScriptNamesEachAddressAsALiteralNoAddressCanLeave) {
  FrameRecovery recovery;
  const std::string hostile = "https://evil.example/\"]);alert(1);//</script>";
  const auto script =
      recovery.frames_ended({kPlayer, hostile}, FrameRecovery::Clock::now()).value();
  // The call's one argument is the array of both addresses, whole.
  const std::string call = "})(";
  const std::size_t open = script.find(call);
  ASSERT_NE(open, std::string::npos) << script;
  ASSERT_TRUE(script.ends_with(");")) << script;
  const std::string argument =
      script.substr(open + call.size(), script.size() - open - call.size() - 2);
  EXPECT_EQ(nlohmann::json::parse(argument), nlohmann::json({kPlayer, hostile})) << script;
  EXPECT_EQ(script.find(call, open + 1), std::string::npos) << script;
  EXPECT_NE(script.find("frame.src=frame.src"), std::string::npos);
}

}  // namespace
