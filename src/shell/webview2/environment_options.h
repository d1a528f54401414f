// The options the engine's environment is created with: the engine's start
// arguments and the private schemes of the packaged pages and the bridge.
#pragma once

#include <WebView2.h>

#include <string>
#include <vector>

#include "shell/webview2/com_ptr.h"

namespace shell::webview2 {

struct SchemeRegistration {
  std::wstring scheme;
  // Origins whose pages may send requests to the scheme; empty for none.
  std::vector<std::wstring> allowed_origins;
};

// Every scheme is registered as secure and with an authority ("//localhost").
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring browser_arguments, std::vector<SchemeRegistration> schemes);

}  // namespace shell::webview2
