// The backend the program runs on. In a file of its own so that a test
// program can link the same backend built without views.
#include "shell/webview2/webview2_backend.h"

namespace shell {

// Every start runs an instance of its own: the engine shares one browser
// process between the instances on one profile.
Result<BackendStart> create_backend(Context context, BackendHost& host) {
  auto backend = webview2::Webview2Backend::create(std::move(context), host,
                                                   webview2::Webview2Backend::Views::Engine);
  if (!backend) {
    return backend.error();
  }
  return BackendStart(std::move(backend).value());
}

}  // namespace shell
