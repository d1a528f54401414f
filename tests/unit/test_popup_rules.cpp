// Which page requests open a window, and the page area the window gets.
#include <gtest/gtest.h>

#include <optional>

#include "shell/browsing/popup_rules.h"

namespace {

using shell::PopupSize;

// One request's way, with the browser process's end at each place an
// engine may report it: before the request, while it is held, after its
// window is built.
TEST(PopupRules, ARequestOpensAWindowOnlyFromTheUserWithThePolicyAndALiveEngine) {
  using shell::NewWindowStep;
  // Selects where the loop below calls browser_ended(); a request passes these places in the order
  // listed.
  enum class End { Never, BeforeRequest, WhileHeld, AfterBuild };
  struct Case {
    const char* what;
    bool user_initiated;
    bool policy_allows;
    End end;
    NewWindowStep at_request;
    std::optional<NewWindowStep> when_due;  // for a request held
    bool policy_asked;
  };
  const Case cases[] = {
      {"the user's, allowed", true, true, End::Never, NewWindowStep::Hold, NewWindowStep::Build,
       true},
      {"the user's, refused by the policy", true, false, End::Never, NewWindowStep::Refuse,
       std::nullopt, true},
      {"no gesture: the policy never hears of it", false, true, End::Never, NewWindowStep::Refuse,
       std::nullopt, false},
      {"the engine ended before the request came", true, true, End::BeforeRequest,
       NewWindowStep::Refuse, std::nullopt, false},
      {"the engine ended while the request was held", true, true, End::WhileHeld,
       NewWindowStep::Hold, NewWindowStep::Refuse, true},
      {"the engine ended after the window was built", true, true, End::AfterBuild,
       NewWindowStep::Hold, NewWindowStep::Build, true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    shell::NewWindowRequests requests;
    // Set by the policy callback itself, which tells a refusal by the policy from one made before
    // the policy was consulted.
    bool asked = false;
    if (each.end == End::BeforeRequest) requests.browser_ended();
    const NewWindowStep step = requests.requested(each.user_initiated, [&] {
      asked = true;
      return each.policy_allows;
    });
    EXPECT_EQ(step, each.at_request);
    EXPECT_EQ(asked, each.policy_asked);
    // A refused request is never built, so due() has nothing to decide and the row's when_due
    // stays empty.
    if (step != NewWindowStep::Hold) continue;
    if (each.end == End::WhileHeld) requests.browser_ended();
    // The hold is decided anew here: if the browser ended in between, a request that was held
    // turns into Refuse, although user and policy had both agreed.
    EXPECT_EQ(requests.due(), each.when_due);
    if (each.end == End::AfterBuild) {
      requests.browser_ended();
      // The views that asked are gone now: so is every later request.
      EXPECT_EQ(requests.requested(true, [] { return true; }), NewWindowStep::Refuse);
    }
  }
}

TEST(PopupRules, WithoutAPolicyEveryRequestOfTheUsersIsHeld) {
  const shell::NewWindowRequests requests;
  // An empty policy counts as consent, but it does not replace the gesture: the same call without
  // one is refused on the next line.
  EXPECT_EQ(requests.requested(true, {}), shell::NewWindowStep::Hold);
  EXPECT_EQ(requests.requested(false, {}), shell::NewWindowStep::Refuse);
}

TEST(PopupRules, ThePageAreaIsWhatThePageAskedForWithinTheRoom) {
  const PopupSize room{1200, 900};
  struct Case {
    const char* what;
    std::optional<PopupSize> requested;
    PopupSize room;
    PopupSize expected;
  };
  // Width and height are fitted separately: 5000x300 in a room of 1200x900 becomes 1200x300. Small
  // sizes rise to 100 on a side, so 20x0 becomes 100x100. The room outranks that minimum, and 1 is
  // the floor below it: 300x300 in a room of 60x0 becomes 60x1. With nothing asked, 800x600 is the
  // start and is cut to the room in the same way.
  const Case cases[] = {
      {"asked", PopupSize{520, 410}, room, {520, 410}},
      {"nothing asked", std::nullopt, room, {800, 600}},
      {"wider than the room", PopupSize{5000, 300}, room, {1200, 300}},
      {"taller than the room", PopupSize{300, 5000}, room, {300, 900}},
      {"below the engine's minimum", PopupSize{20, 0}, room, {100, 100}},
      {"the default in a small room", std::nullopt, PopupSize{640, 480}, {640, 480}},
      {"a room below the minimum", PopupSize{300, 300}, PopupSize{60, 0}, {60, 1}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    EXPECT_EQ(shell::popup_size(each.requested, each.room), each.expected);
  }
}

}  // namespace
