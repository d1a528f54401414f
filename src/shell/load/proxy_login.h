// A proxy that asked for a login the user did not give. WebKitGTK ends that
// load as cancelled, as it ends one that a newer navigation replaced, which
// would leave the view blank with nothing to try again: the load failed, and
// the error page, with its retry, stands in. (WebView2 reports it apart, as
// VALID_PROXY_AUTHENTICATION_REQUIRED.)
#pragma once

#include "shell/load/error_page.h"

namespace shell {

class ProxyLogin {
 public:
  // Engine events, in their order: a load started, the engine asked for a
  // proxy's login during it.
  void load_started() { asked_ = false; }
  void login_asked() { asked_ = true; }

  // How a failed load is shown: a cancel after a proxy's login was asked for
  // is that login not given.
  LoadFailure failed(LoadFailure reported);

 private:
  bool asked_ = false;  // during the load under way
};

}  // namespace shell
