/*
 * Drives a HangPrompt through timed facts and checks whether each one raises the question, takes
 * it down or yields a decision. Each Case is a list of Steps run in order against one prompt, with
 * the time passed in as an argument, so half a minute of waiting costs nothing. The last test
 * checks the wording of the question apart from its timing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/load/hang_prompt.h"

namespace {

using shell::HangPrompt;
using std::chrono::seconds;

// One fact fed to the prompt at a time (seconds from the start), and what it
// must answer: whether the question goes up (or comes down).
struct Step {
  enum class Fact { Unresponsive, Responsive, Wait, Reload } fact;
  int at_seconds;
  // What true means depends on the fact: the return value of unresponsive() or responsive(), or,
  // for Wait and Reload, that answered() returned a value at all.
  bool expected;  // question up / taken down / reload asked for
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

using Fact = Step::Fact;

// The fixture holds no state; it exists to carry the Case parameter. The prompt is built in the
// test body, so cases share nothing.
class HangPromptCases : public ::testing::TestWithParam<Case> {};

TEST_P(HangPromptCases, AsksWhenItShould) {
  HangPrompt prompt;
  // Any fixed origin would do, since the steps are told apart by their distance from it. The real
  // clock is not read.
  const auto start = HangPrompt::Clock::time_point{};
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step& step = GetParam().steps[i];
    const auto now = start + seconds(step.at_seconds);
    SCOPED_TRACE("step " + std::to_string(i));
    switch (step.fact) {
      case Fact::Unresponsive:
        EXPECT_EQ(prompt.unresponsive(now), step.expected);
        break;
      case Fact::Responsive:
        // True means a question was up and has to come down. After Wait the question is already
        // gone, so a recovery then returns false, yet it still ends the quiet time: with Wait at 1
        // and recovery at 4, a hang at 6 is asked about at once.
        EXPECT_EQ(prompt.responsive(), step.expected);
        break;
      case Fact::Wait:
      case Fact::Reload: {
        // An answer counts while a question is up. After a recovery at 3, a Reload at 4 comes too
        // late and gives no value.
        const auto after = prompt.answered(
            step.fact == Fact::Wait ? HangPrompt::Answer::Wait : HangPrompt::Answer::Reload, now);
        ASSERT_EQ(after.has_value(), step.expected);
        if (after) {
          // The two answers exclude each other: Reload asks for a reload and sets no time, Wait
          // sets a time to check again and asks for no reload.
          EXPECT_EQ(after->reload, step.fact == Fact::Reload);
          EXPECT_EQ(after->check_again_at.has_value(), step.fact == Fact::Wait);
        }
        break;
      }
    }
  }
}

// The quiet time after Wait is 30 seconds from the answer, not from the question: asked at 0 and
// answered at 2, a report at 31 stays silent and one at 32 asks again. The lambda at the end makes
// each case's name part of the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Hangs, HangPromptCases,
    ::testing::Values(Case{"AsksOncePerHangThoughTheEngineRepeatsItself",
                           {{Fact::Unresponsive, 0, true},
                            {Fact::Unresponsive, 5, false},
                            {Fact::Unresponsive, 10, false}}},
                      Case{"WaitKeepsQuietForAWhileThenAsksAgain",
                           {{Fact::Unresponsive, 0, true},
                            {Fact::Wait, 2, true},
                            {Fact::Unresponsive, 7, false},
                            {Fact::Unresponsive, 31, false},
                            {Fact::Unresponsive, 32, true}}},
                      Case{"RecoveryTakesTheQuestionDown",
                           {{Fact::Unresponsive, 0, true},
                            {Fact::Responsive, 3, true},
                            {Fact::Reload, 4, false},
                            {Fact::Responsive, 5, false}}},
                      Case{"ANewHangAfterRecoveryIsAskedAtOnce",
                           {{Fact::Unresponsive, 0, true},
                            {Fact::Wait, 1, true},
                            {Fact::Responsive, 4, false},
                            {Fact::Unresponsive, 6, true}}},
                      Case{"ReloadAsksForAReloadAndTheNextHangIsANewQuestion",
                           {{Fact::Unresponsive, 0, true},
                            {Fact::Reload, 1, true},
                            {Fact::Unresponsive, 3, true}}},
                      Case{"AnAnswerWithNoQuestionUpIsIgnored",
                           {{Fact::Wait, 0, false}, {Fact::Reload, 1, false}}}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

// The title is passed through and the labels must match exactly, while the message need only
// contain the phrase, which leaves the rest of its wording free.
TEST(HangQuestion, IsAskedInChineseUnderTheProductsTitle) {
  const auto question = shell::hang_question("瓦努");
  EXPECT_EQ(question.title, "瓦努");
  EXPECT_EQ(question.wait_label, "等待");
  EXPECT_EQ(question.reload_label, "重新加载");
  EXPECT_NE(question.message.find("无响应"), std::string::npos);
}

}  // namespace
