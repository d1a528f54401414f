// The colour a view shows before its page paints (WindowSpec::background).
// "There is a known issue with background color where setting the color by
// API can still leave the app with a white flicker before the
// DefaultBackgroundColor takes effect. Setting the color via environment
// variable solves this issue": both, the variable before the engine starts
// and the property once each view exists.
#pragma once

#include <WebView2.h>
#include <windows.h>

#include "shell/runtime/window.h"
#include "shell/webview2/com_ptr.h"

namespace shell::webview2 {

// Before the engine's environment is created; "This environment variable can
// only set the DefaultBackgroundColor once": the first window's colour.
void set_first_view_background(Rgb colour);

// On a new view: the property, for a view of a window with another colour
// and for an engine whose browser process started before the variable.
void set_view_background(const ComPtr<ICoreWebView2Controller>& controller, Rgb colour);

// For the frame's own painting, behind the view.
inline COLORREF to_colorref(Rgb colour) {
  return RGB(colour.red, colour.green, colour.blue);
}

}  // namespace shell::webview2
