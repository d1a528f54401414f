#include "shell/base/origins.h"

namespace shell {

// Same-origin for the packaged pages: WebView2 is reported to hand over a
// cross-origin POST to a registered scheme with no body ("Empty request body
// for a cross-origin POST request", in the engine's public feedback).
std::string_view bridge_base() {
  return "vanu://localhost/vanu-ipc/";
}

}  // namespace shell
