#include "shell/webview2/view_background.h"

#include <cstdio>
#include <iterator>

namespace shell::webview2 {

// "The value must be a hex value ... The value must account for the alpha
// value which is represented by the first 2 digits": opaque.
void set_first_view_background(Rgb colour) {
  wchar_t value[9];
  std::swprintf(value, std::size(value), L"FF%02X%02X%02X", colour.red, colour.green, colour.blue);
  SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", value);
}

// An engine without the interface keeps its own white: nothing to do.
void set_view_background(const ComPtr<ICoreWebView2Controller>& controller, Rgb colour) {
  const auto with_colour = controller.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2);
  if (with_colour)
    with_colour->put_DefaultBackgroundColor({255, colour.red, colour.green, colour.blue});
}

}  // namespace shell::webview2
