// The backend the program runs on. In a file of its own so that a test
// program can link the same backend built without views.
#include "shell/webview2/webview2_backend.h"

namespace shell {

Result<std::unique_ptr<Backend>> create_backend(Context context, BackendHost& host) {
  return webview2::Webview2Backend::create(std::move(context), host,
                                           webview2::Webview2Backend::Views::Engine);
}

}  // namespace shell
