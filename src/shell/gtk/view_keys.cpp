/*
 * Puts a web view and its find bar into one overlay and turns key presses and mouse buttons into
 * browser actions. A key event is mapped to a BrowserKey and its modifiers, browser_action_for_key
 * picks the action, and act() carries it out; a button takes the shorter path through
 * browser_action_for_button. Both callbacks get the object as a raw pointer, so the connections
 * must not outlast it.
 */
#include "shell/gtk/view_keys.h"

#include <optional>

#include "shell/base/callback_boundary.h"
#include "shell/gtk/page_printing.h"

namespace shell::gtk {
namespace {

std::optional<BrowserKey> browser_key(guint keyval) {
  // Shift or Caps Lock turns the r key into the keyval for R; lowering it lets one case match both
  // forms.
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_F5:
      return BrowserKey::F5;
    case GDK_KEY_r:
      return BrowserKey::R;
    case GDK_KEY_f:
      return BrowserKey::F;
    case GDK_KEY_p:
      return BrowserKey::P;
    case GDK_KEY_Left:
      return BrowserKey::Left;
    case GDK_KEY_Right:
      return BrowserKey::Right;
    case GDK_KEY_Back:
      return BrowserKey::BackKey;
    case GDK_KEY_Forward:
      return BrowserKey::ForwardKey;
    default:
      return std::nullopt;
  }
}

KeyModifiers key_modifiers(guint state) {
  // The default mask drops lock states such as Caps Lock and Num Lock, which would otherwise count
  // as another modifier held.
  const guint held = state & gtk_accelerator_get_default_mod_mask();
  // Control+Super+R, for example, gives control and other both true, so it can be told from plain
  // Control+R.
  return KeyModifiers{.control = (held & GDK_CONTROL_MASK) != 0,
                      .shift = (held & GDK_SHIFT_MASK) != 0,
                      .alt = (held & GDK_MOD1_MASK) != 0,
                      .other = (held & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK)) != 0};
}

}  // namespace

ViewKeys::ViewKeys(WebKitWebView* view)
    : view_(view), overlay_(hold(gtk_overlay_new())), find_bar_(view) {
  gtk_container_add(GTK_CONTAINER(overlay_.get()), GTK_WIDGET(view_));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_.get()), find_bar_.widget());
  // Connected to the overlay because it is the parent of both the view and the find bar.
  signals_.connect(overlay_.get(), "key-press-event", G_CALLBACK(on_key_press), this);
  signals_.connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
}

void ViewKeys::act(BrowserAction action) {
  switch (action) {
    case BrowserAction::Reload:
      webkit_web_view_reload(view_);
      return;
    case BrowserAction::ReloadBypassingCache:
      webkit_web_view_reload_bypass_cache(view_);
      return;
    case BrowserAction::Back:
      // With no history entry the step does nothing, yet on_key_press still returns TRUE for its
      // key.
      if (webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
      return;
    case BrowserAction::Forward:
      if (webkit_web_view_can_go_forward(view_)) webkit_web_view_go_forward(view_);
      return;
    case BrowserAction::Find:
      find_bar_.open();
      return;
    case BrowserAction::Print:
      print_page(view_);
      return;
  }
}

// Reached by a key the page did not handle, on its way up from the view, and
// by a key the find bar left alone.
gboolean ViewKeys::on_key_press(GtkWidget* /*widget*/, GdkEventKey* event, ViewKeys* self) {
  return at_callback_boundary("the browser keys", [&]() -> gboolean {
    const std::optional<BrowserKey> key = browser_key(event->keyval);
    if (!key) return FALSE;
    const std::optional<BrowserAction> action =
        browser_action_for_key(*key, key_modifiers(event->state));
    if (!action) return FALSE;
    self->act(*action);
    return TRUE;
  });
}

// On the button's release, after the page has seen the whole click.
gboolean ViewKeys::on_button_release(GtkWidget* /*view*/, GdkEventButton* event, ViewKeys* self) {
  return at_callback_boundary("the browser buttons", [&]() -> gboolean {
    if (const std::optional<BrowserAction> action = browser_action_for_button(event->button)) {
      self->act(*action);
    }
    // FALSE even after acting, so the release goes on to its remaining handlers.
    return FALSE;
  });
}

}  // namespace shell::gtk
