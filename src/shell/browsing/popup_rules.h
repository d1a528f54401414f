// Whether a page's request for a new window opens one, and how big its page
// area is. Linux's engine keeps the gesture rule by itself; WebView2's does
// not ("The Microsoft Edge popup blocker is disabled for WebView").
#pragma once

#include <functional>
#include <optional>

namespace shell {

// A page area's size in logical pixels.
struct PopupSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PopupSize&, const PopupSize&) = default;
};

// What becomes of a page's request for a new window.
enum class NewWindowStep {
  Refuse,  // no window: the request is handled with none
  Hold,    // a window is to be built for it from the loop, outside the engine's event
  Build,   // its window is built now
};

// The requests of one set of views, which share a browser process. Only a
// request the user made (a click, a key) and that the program's new-window
// policy allows opens a window. The process may end before a request comes
// (the engine still delivers one it had queued) or while a request is held:
// either way the page that asked is gone, and a window would be for nobody.
class NewWindowRequests {
 public:
  // `policy_allows` hears only of requests the user made, from a live engine.
  NewWindowStep requested(bool user_initiated, const std::function<bool()>& policy_allows) const;
  // The engine's browser process ended under the views.
  void browser_ended() { ended_ = true; }
  // A held request's turn has come: Build, or Refuse.
  NewWindowStep due() const;

 private:
  bool ended_ = false;
};

// A browser's pop-up size, for a page that asks for none.
inline constexpr PopupSize kDefaultPopupSize{800, 600};
// WindowFeatures: "Minimum value is 100".
inline constexpr int kSmallestPopupSide = 100;

// The page area of a pop-up whose page asked for `requested` (window.open's
// width and height), else the default, and never more than `room`, the
// largest page area whose window fits the work area.
PopupSize popup_size(std::optional<PopupSize> requested, PopupSize room);

}  // namespace shell
