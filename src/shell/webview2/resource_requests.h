// The view's requests of the packaged pages' scheme: the page bridge's, under
// its own path, described from what the engine reports about them and
// answered by the shell's core; every other one from the asset server.
#pragma once

#include <WebView2.h>

#include <functional>
#include <string>
#include <string_view>

#include "shell/assets/asset_server.h"
#include "shell/runtime/backend.h"

namespace shell::webview2 {

struct ResourceServices {
  AssetServer& assets;
  BackendHost& bridge;
  std::string window_label;  // the shell window whose view asks
  // The program's debug log, for what a view must tell there.
  std::function<void(std::string_view line)> debug_log;
  std::string log_service_origin;  // the one local address pages may reach unasked
};

// Main thread. Leaves requests of any other scheme to the engine.
void answer_resource_request(ICoreWebView2Environment* environment,
                             ICoreWebView2WebResourceRequestedEventArgs* request,
                             const ResourceServices& services);

}  // namespace shell::webview2
