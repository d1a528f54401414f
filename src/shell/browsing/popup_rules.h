// Whether a page's request for a new window opens one, and how big its page
// area is. Linux's engine keeps the gesture rule by itself; WebView2's does
// not ("The Microsoft Edge popup blocker is disabled for WebView").
#pragma once

#include <optional>

namespace shell {

// A page area's size in logical pixels.
struct PopupSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PopupSize&, const PopupSize&) = default;
};

// Only a request the user made (a click, a key) and that the program's
// new-window policy allows opens a window.
bool popup_may_open(bool user_initiated, bool policy_allows);

// A browser's pop-up size, for a page that asks for none.
inline constexpr PopupSize kDefaultPopupSize{800, 600};
// WindowFeatures: "Minimum value is 100".
inline constexpr int kSmallestPopupSide = 100;

// The page area of a pop-up whose page asked for `requested` (window.open's
// width and height), else the default, and never more than `room`, the
// largest page area whose window fits the work area.
PopupSize popup_size(std::optional<PopupSize> requested, PopupSize room);

}  // namespace shell
