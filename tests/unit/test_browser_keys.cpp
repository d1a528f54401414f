// The browser keys and buttons a page gets, and the find bar's count.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/browsing/browser_keys.h"
#include "shell/browsing/find_position.h"

namespace shell {
namespace {

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kControl{.control = true};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kControlShift{.control = true, .shift = true};
constexpr KeyModifiers kControlAlt{.control = true, .alt = true};
constexpr KeyModifiers kAltShift{.shift = true, .alt = true};
// The other flag stands for held modifiers that have no flag of their own; the Super cases use it
// to show that such a key keeps a shortcut from matching.
constexpr KeyModifiers kSuper{.other = true};
constexpr KeyModifiers kControlSuper{.control = true, .other = true};
constexpr KeyModifiers kAltSuper{.alt = true, .other = true};

// One key press and what should come of it; an empty action means the key is left to the page. The
// name is only for the failure message.
struct KeyCase {
  BrowserKey key;
  KeyModifiers modifiers;
  std::optional<BrowserAction> action;
  const char* name;
};

// The modifiers have to match as a whole, not merely include the needed one. F5 reloads alone and
// bypasses the cache with Ctrl or with Shift, yet with both it goes to the page, while R needs
// both to bypass the cache.
TEST(BrowserKeys, EachKeyActsOnlyWithItsOwnModifiers) {
  const KeyCase cases[] = {
      {BrowserKey::F5, kNone, BrowserAction::Reload, "F5"},
      {BrowserKey::R, kControl, BrowserAction::Reload, "Ctrl+R"},
      {BrowserKey::F5, kControl, BrowserAction::ReloadBypassingCache, "Ctrl+F5"},
      {BrowserKey::F5, kShift, BrowserAction::ReloadBypassingCache, "Shift+F5"},
      {BrowserKey::R, kControlShift, BrowserAction::ReloadBypassingCache, "Ctrl+Shift+R"},
      {BrowserKey::Left, kAlt, BrowserAction::Back, "Alt+Left"},
      {BrowserKey::Right, kAlt, BrowserAction::Forward, "Alt+Right"},
      {BrowserKey::BackKey, kNone, BrowserAction::Back, "Back"},
      {BrowserKey::ForwardKey, kNone, BrowserAction::Forward, "Forward"},
      {BrowserKey::F, kControl, BrowserAction::Find, "Ctrl+F"},
      {BrowserKey::P, kControl, BrowserAction::Print, "Ctrl+P"},
      // Left to the page: plain letters and arrows, other modifiers.
      {BrowserKey::R, kNone, std::nullopt, "R"},
      {BrowserKey::F, kNone, std::nullopt, "F"},
      {BrowserKey::P, kShift, std::nullopt, "Shift+P"},
      {BrowserKey::Left, kNone, std::nullopt, "Left"},
      {BrowserKey::Right, kShift, std::nullopt, "Shift+Right"},
      {BrowserKey::Left, kControlAlt, std::nullopt, "Ctrl+Alt+Left"},
      {BrowserKey::Right, kAltShift, std::nullopt, "Alt+Shift+Right"},
      {BrowserKey::F5, kAlt, std::nullopt, "Alt+F5"},
      {BrowserKey::F5, kControlShift, std::nullopt, "Ctrl+Shift+F5"},
      {BrowserKey::R, kAlt, std::nullopt, "Alt+R"},
      {BrowserKey::F, kControlShift, std::nullopt, "Ctrl+Shift+F"},
      {BrowserKey::P, kControlAlt, std::nullopt, "Ctrl+Alt+P"},
      {BrowserKey::BackKey, kControl, std::nullopt, "Ctrl+Back"},
      {BrowserKey::F5, kSuper, std::nullopt, "Super+F5"},
      {BrowserKey::R, kControlSuper, std::nullopt, "Ctrl+Super+R"},
      {BrowserKey::Left, kAltSuper, std::nullopt, "Alt+Super+Left"},
      {BrowserKey::BackKey, kSuper, std::nullopt, "Super+Back"},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(browser_action_for_key(c.key, c.modifiers), c.action) << c.name;
  }
}

TEST(BrowserKeys, TheThumbButtonsStepThroughTheHistory) {
  EXPECT_EQ(browser_action_for_button(8), BrowserAction::Back);
  EXPECT_EQ(browser_action_for_button(9), BrowserAction::Forward);
  // Includes 7 and 10, the neighbours of the two buttons that act, so a range that is one too wide
  // fails here.
  for (unsigned button : {1U, 2U, 3U, 4U, 5U, 6U, 7U, 10U}) {
    EXPECT_EQ(browser_action_for_button(button), std::nullopt) << button;
  }
}

// One search's matches and the steps taken through them, with the count
// shown after each.
struct WalkCase {
  unsigned found;
  std::string steps;  // '>' one on, '<' one back
  // One entry longer than steps, because the text is also read once before the first step.
  std::vector<std::string> shown;
};

// Stepping wraps at both ends while the count is exact. With three matches, "><<<" goes from 1 to
// 2, back to 1, round to 3 and then to 2. With one match each step lands on 1 again, and with none
// the text stays "0/0".
TEST(FindPosition, ANewSearchShowsTheFirstAndStepsWrapAround) {
  // The cases around kMaxCounted hold the limit: exactly 1000 matches still wrap backwards from 1
  // to 1000, but one more shows "1000+", and there a step back from 1 stays at 1. The largest
  // 32-bit count checks that a huge number is capped the same way.
  const WalkCase cases[] = {
      {3, ">>>", {"1/3", "2/3", "3/3", "1/3"}},
      {3, "<", {"1/3", "3/3"}},
      {3, "><<<", {"1/3", "2/3", "1/3", "3/3", "2/3"}},
      {1, "><", {"1/1", "1/1", "1/1"}},
      {0, "><", {"0/0", "0/0", "0/0"}},
      {FindPosition::kMaxCounted, "<", {"1/1000", "1000/1000"}},
      // Past the count the engine's wrap cannot be followed: the position stops.
      {FindPosition::kMaxCounted + 1, ">", {"1/1000+", "2/1000+"}},
      {0xFFFFFFFFU, "<", {"1/1000+", "1/1000+"}},
  };
  for (const WalkCase& c : cases) {
    FindPosition position;
    position.found(c.found);
    std::vector<std::string> shown{position.text()};
    for (char step : c.steps) {
      // Any character but '>' counts as a step back.
      step == '>' ? position.step_forward() : position.step_back();
      shown.push_back(position.text());
    }
    // Comparing whole vectors also checks their length, and the failure message gives the count
    // and steps to replay.
    EXPECT_EQ(shown, c.shown) << c.found << " " << c.steps;
  }
}

// No search gives an empty text, unlike a search without matches, which gives "0/0". A step before
// any search must not make a position appear.
TEST(FindPosition, ShowsNothingBeforeASearchAndAfterItIsCleared) {
  FindPosition position;
  EXPECT_EQ(position.text(), "");
  position.step_forward();
  EXPECT_EQ(position.text(), "");
  position.found(5);
  position.step_forward();
  EXPECT_EQ(position.text(), "2/5");
  // The position was 2 of 5; a new count has to put it back to 1 and not keep the 2.
  position.found(4);
  EXPECT_EQ(position.text(), "1/4") << "a new search starts over";
  position.clear();
  EXPECT_EQ(position.text(), "");
}

}  // namespace
}  // namespace shell
