// Sites' permission requests in a shell window's view: the shell answers
// only a request to reach the loopback log service (the core's
// answer_local_network); every other request keeps the engine's own answer.
#pragma once

#include <WebView2.h>

#include <string_view>

namespace shell::webview2 {

// Main thread; answers at once, with no deferral.
void answer_permission_request(ICoreWebView2PermissionRequestedEventArgs* args,
                               std::string_view log_service_origin);

}  // namespace shell::webview2
