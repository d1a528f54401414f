// The test program's backend: the Win32 backend with windows built without
// their engine view, so that the frame, its icons and the program's dialogs
// can be tested where no engine runtime is installed.
#include "shell/webview2/webview2_backend.h"

namespace shell {

Result<BackendStart> create_backend(Context context, BackendHost& host) {
  auto backend = webview2::Webview2Backend::create(std::move(context), host,
                                                   webview2::Webview2Backend::Views::None);
  if (!backend) {
    return backend.error();
  }
  return BackendStart(std::move(backend).value());
}

}  // namespace shell
