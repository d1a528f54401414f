// The view's background before its page paints. "This value may also be set
// by using the WEBVIEW2_DEFAULT_BACKGROUND_COLOR environment variable ...
// can only set the DefaultBackgroundColor once": the browser process reads
// it when it starts, at the first environment's creation, not later.
#pragma once

#include <WebView2.h>

#include <nlohmann/json.hpp>

namespace standin {

// At every environment's creation; only the first one reads the variable.
void read_default_background();
// A new view's colour: the variable's, else "The default value for this
// property is white".
COREWEBVIEW2_COLOR default_background();
// What the variable said when it was read; null when it was unset.
const nlohmann::json& default_background_variable();
// "#AARRGGBB", for the test to read.
std::string colour_text(COREWEBVIEW2_COLOR colour);

}  // namespace standin
