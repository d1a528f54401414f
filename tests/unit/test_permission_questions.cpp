/*
 * Drives PermissionQuestions through requested(), replied() and withdrawn(), and checks the steps
 * they return for the caller to carry out. A request is either answered at once through answer_now
 * or turned into a question with an id and a text. That id is what a later reply or withdrawal
 * must name, and the settle list then says which open questions end and with what answer.
 * Remembered replies link the two halves: they settle other open questions and answer later
 * requests without asking. Each table row uses a fresh object, since earlier answers would change
 * the outcome.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/site_permissions/permission_questions.h"

namespace shell {
namespace {

constexpr Capability kCamera = Capability::Camera;
constexpr Capability kMicrophone = Capability::Microphone;
constexpr Capability kLocation = Capability::Geolocation;

PermissionRequest from_a(std::vector<Capability> wanted) {
  return {.origin = "https://a.example", .host = "a.example", .wanted = std::move(wanted)};
}

PermissionRequest from_b(std::vector<Capability> wanted) {
  // The origin carries a port and the host does not, so the two fields are not interchangeable.
  return {.origin = "https://b.example:8443", .host = "b.example", .wanted = std::move(wanted)};
}

using Settled = std::vector<std::pair<QuestionId, bool>>;

TEST(PermissionQuestions, EachQuestionNamesTheHostAndWhatItAsksFor) {
  const struct {
    std::vector<Capability> wanted;
    const char* text;
  } cases[] = {
      {{Capability::Notifications}, "a.example 请求显示通知"},
      {{kLocation}, "a.example 请求获取您的位置"},
      {{Capability::ClipboardRead}, "a.example 请求读取剪贴板"},
      {{kCamera}, "a.example 请求使用摄像头"},
      {{kMicrophone}, "a.example 请求使用麦克风"},
      {{kCamera, kMicrophone}, "a.example 请求使用摄像头和麦克风"},
      {{kMicrophone, kCamera}, "a.example 请求使用摄像头和麦克风"},
  };
  for (const auto& test : cases) {
    PermissionQuestions questions;
    // The last two rows ask for the same pair in opposite order and expect one text, camera first,
    // so the wording does not follow the order of the request.
    const PermissionSteps steps = questions.requested(from_a(test.wanted));
    EXPECT_EQ(steps.answer_now, std::nullopt) << test.text;
    ASSERT_TRUE(steps.ask) << test.text;
    EXPECT_EQ(steps.ask->text, test.text);
  }
}

TEST(PermissionQuestions, ARequestForNothingASiteMayHaveOrFromNoOriginIsDenied) {
  const struct {
    const char* name;
    PermissionRequest request;
  } cases[] = {
      {"nothing a site may have", from_a({})},
      {"a page without an origin", {.origin = "", .host = "", .wanted = {kLocation}}},
      {"an origin without a host", {.origin = "file://", .host = "", .wanted = {kLocation}}},
  };
  for (const auto& test : cases) {
    PermissionQuestions questions;
    const PermissionSteps steps = questions.requested(test.request);
    // The denial comes in the same call and no question is opened, so there is no id to reply to
    // or withdraw.
    EXPECT_EQ(steps.answer_now, false) << test.name;
    EXPECT_FALSE(steps.ask) << test.name;
  }
}

// Two questions open side by side; the reply to the first settles the second
// or leaves it open.
TEST(PermissionQuestions, AReplySettlesTheOpenQuestionsItAnswers) {
  const struct {
    const char* name;
    PermissionRequest first;
    PermissionReply reply;
    PermissionRequest second;
    bool second_settled;
    bool second_allowed;
  } cases[] = {
      {"allowed: the same request", from_a({kLocation}), PermissionReply::Allow,
       from_a({kLocation}), true, true},
      {"denied: the same request", from_a({kLocation}), PermissionReply::Deny, from_a({kLocation}),
       true, false},
      {"dismissed: nothing is remembered", from_a({kLocation}), PermissionReply::Dismiss,
       from_a({kLocation}), false, false},
      {"another origin", from_a({kLocation}), PermissionReply::Allow, from_b({kLocation}), false,
       false},
      {"another capability", from_a({kLocation}), PermissionReply::Allow, from_a({kCamera}), false,
       false},
      {"allowed for both, one asked", from_a({kCamera, kMicrophone}), PermissionReply::Allow,
       from_a({kMicrophone}), true, true},
      {"allowed for one, both asked", from_a({kCamera}), PermissionReply::Allow,
       from_a({kCamera, kMicrophone}), false, false},
      {"denied for one, both asked", from_a({kCamera}), PermissionReply::Deny,
       from_a({kCamera, kMicrophone}), true, false},
  };
  for (const auto& test : cases) {
    PermissionQuestions questions;
    const QuestionId first = questions.requested(test.first).ask.value().id;
    // Asked before the first is replied to, so both are open at once. Even an identical request
    // gets a question and an id of its own; value() throws if none was asked.
    const QuestionId second = questions.requested(test.second).ask.value().id;
    ASSERT_NE(first, second) << test.name;
    // The replied question leads the list, and the vector comparison checks that order. Dismiss
    // counts as false here, just like Deny. With camera and microphone allowed first and
    // microphone alone second, the list is {first, true}, {second, true}.
    Settled expected = {{first, test.reply == PermissionReply::Allow}};
    if (test.second_settled) expected.emplace_back(second, test.second_allowed);
    EXPECT_EQ(questions.replied(first, test.reply).settle, expected) << test.name;
    // An open question is still answered by its own reply.
    const Settled left_open = test.second_settled ? Settled{} : Settled{{second, false}};
    // A second question already settled above yields an empty list, so it is not answered twice.
    // One left open yields just itself with false.
    EXPECT_EQ(questions.replied(second, PermissionReply::Deny).settle, left_open) << test.name;
  }
}

TEST(PermissionQuestions, ButtonRepliesHoldForTheRunAndOthersDoNot) {
  const struct {
    const char* name;
    PermissionReply reply;
    std::optional<bool> next_time;  // nothing: asked again
  } cases[] = {
      {"allowed", PermissionReply::Allow, true},
      {"denied", PermissionReply::Deny, false},
      {"dismissed", PermissionReply::Dismiss, std::nullopt},
  };
  for (const auto& test : cases) {
    PermissionQuestions questions;
    const QuestionId id = questions.requested(from_a({kLocation})).ask.value().id;
    questions.replied(id, test.reply);
    const PermissionSteps again = questions.requested(from_a({kLocation}));
    EXPECT_EQ(again.answer_now, test.next_time) << test.name;
    // The negation tests whether next_time is empty, not the bool inside it: a remembered denial
    // holds false, yet still means that no question is asked.
    EXPECT_EQ(again.ask.has_value(), !test.next_time) << test.name;
    // Whatever was replied to the first origin, the other one must still be asked.
    EXPECT_TRUE(questions.requested(from_b({kLocation})).ask) << test.name;
  }
}

TEST(PermissionQuestions, AWithdrawnQuestionIsDeniedOnceAndRemembersNothing) {
  PermissionQuestions questions;
  const QuestionId id = questions.requested(from_a({kCamera})).ask.value().id;
  // Withdrawal still produces an answer, so the request behind the question is not left waiting.
  EXPECT_EQ(questions.withdrawn(id).settle, (Settled{{id, false}}));
  // Its prompt's own reply, should one still come, and a second withdrawal do nothing.
  EXPECT_EQ(questions.replied(id, PermissionReply::Allow).settle, Settled{});
  EXPECT_EQ(questions.withdrawn(id).settle, Settled{});
  // Had the withdrawal been remembered as a denial, or the late Allow as a permission, this
  // request would be answered at once instead of asked.
  EXPECT_TRUE(questions.requested(from_a({kCamera})).ask);
}

}  // namespace
}  // namespace shell
