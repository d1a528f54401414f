// The keys and mouse buttons that every page of a browser view gets from the
// browser around it: reload, history steps, find in page and print. Pages
// bind none of these themselves; a backend whose engine does not give them
// reads them here. A key is acted on only when the page left it unhandled.
#pragma once

#include <optional>

namespace shell {

enum class BrowserAction {
  Reload,
  ReloadBypassingCache,
  Back,
  Forward,
  Find,
  Print,
};

// The keys that take part, named by what is printed on them; a letter is the
// same key with or without Shift.
enum class BrowserKey { F5, R, F, P, Left, Right, BackKey, ForwardKey };

struct KeyModifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool other = false;  // any other modifier (Super, say), which no binding has
};

// What a key pressed with exactly `modifiers` held does; nothing for any other
// combination, so that Ctrl+Alt+Left and the like stay the page's.
std::optional<BrowserAction> browser_action_for_key(BrowserKey key, KeyModifiers modifiers);

// What a pointer button does, numbered as the X server numbers them (8 is the
// thumb's back button, 9 its forward button).
std::optional<BrowserAction> browser_action_for_button(unsigned button);

}  // namespace shell
