// Which page requests open a window, and the page area the window gets.
#include <gtest/gtest.h>

#include <optional>

#include "shell/browsing/popup_rules.h"

namespace {

using shell::PopupSize;

TEST(PopupRules, OnlyAnAllowedRequestOfTheUsersOpensAWindow) {
  EXPECT_TRUE(shell::popup_may_open(true, true));
  EXPECT_FALSE(shell::popup_may_open(false, true));
  EXPECT_FALSE(shell::popup_may_open(true, false));
  EXPECT_FALSE(shell::popup_may_open(false, false));
}

TEST(PopupRules, ThePageAreaIsWhatThePageAskedForWithinTheRoom) {
  const PopupSize room{1200, 900};
  struct Case {
    const char* what;
    std::optional<PopupSize> requested;
    PopupSize room;
    PopupSize expected;
  };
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
