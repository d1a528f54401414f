#include "shell/browsing/browser_keys.h"

#include <array>

namespace shell {
namespace {

struct Binding {
  BrowserKey key;
  KeyModifiers modifiers;
  BrowserAction action;
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kControl{.control = true};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kControlShift{.control = true, .shift = true};
constexpr KeyModifiers kAlt{.alt = true};

constexpr std::array kBindings{
    Binding{BrowserKey::F5, kNone, BrowserAction::Reload},
    Binding{BrowserKey::R, kControl, BrowserAction::Reload},
    Binding{BrowserKey::F5, kControl, BrowserAction::ReloadBypassingCache},
    Binding{BrowserKey::F5, kShift, BrowserAction::ReloadBypassingCache},
    Binding{BrowserKey::R, kControlShift, BrowserAction::ReloadBypassingCache},
    // Read here only where the focus is the browser's own (the find bar's
    // text): the Linux engine keeps these two from the window even when the
    // page leaves them alone, so a script of that backend's acts on them there.
    Binding{BrowserKey::Left, kAlt, BrowserAction::Back},
    Binding{BrowserKey::Right, kAlt, BrowserAction::Forward},
    Binding{BrowserKey::BackKey, kNone, BrowserAction::Back},
    Binding{BrowserKey::ForwardKey, kNone, BrowserAction::Forward},
    Binding{BrowserKey::F, kControl, BrowserAction::Find},
    Binding{BrowserKey::P, kControl, BrowserAction::Print},
};

constexpr bool same(KeyModifiers a, KeyModifiers b) {
  return a.control == b.control && a.shift == b.shift && a.alt == b.alt && a.other == b.other;
}

}  // namespace

std::optional<BrowserAction> browser_action_for_key(BrowserKey key, KeyModifiers modifiers) {
  for (const Binding& binding : kBindings) {
    if (binding.key == key && same(binding.modifiers, modifiers)) {
      return binding.action;
    }
  }
  return std::nullopt;
}

std::optional<BrowserAction> browser_action_for_button(unsigned button) {
  switch (button) {
    case 8:
      return BrowserAction::Back;
    case 9:
      return BrowserAction::Forward;
    default:
      return std::nullopt;
  }
}

}  // namespace shell
