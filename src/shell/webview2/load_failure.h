// The failure of a navigation that the engine reports as unsuccessful, in
// the core's terms: its kind, and the engine's status by its name.
#pragma once

#include <WebView2.h>

#include <optional>

#include "shell/load/error_page.h"

namespace shell::webview2 {

// Nothing when the site answered (`http_status` is then not 0): its own
// error page, a page that stopped its own load or a log-in prompt stays in
// the view.
std::optional<LoadFailure> load_failure(COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status);

}  // namespace shell::webview2
