// How the core sorts a navigation that the engine reports as unsuccessful.
#pragma once

#include <WebView2.h>

#include <optional>

#include "shell/load/error_page.h"

namespace shell::webview2 {

struct NavigationFailure {
  LoadFailureKind kind;
  const char* detail;  // the engine's status, by its name
};

// The failure of an unsuccessful navigation with `status`; nothing when the
// site answered (`http_status` is then not 0): its own error page, a page
// that stopped its own load or a log-in prompt stays in the view.
std::optional<NavigationFailure> navigation_failure(COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                    int http_status);

}  // namespace shell::webview2
