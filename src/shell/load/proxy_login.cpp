#include "shell/load/proxy_login.h"

#include <utility>

namespace shell {

// The status line a proxy answers with, for the curious.
constexpr char kProxyLoginNotGiven[] = "407 Proxy Authentication Required";

LoadFailure ProxyLogin::failed(LoadFailure reported) {
  const bool asked = std::exchange(asked_, false);
  if (!asked || reported.kind != LoadFailureKind::Cancelled) return reported;
  return {LoadFailureKind::Failed, kProxyLoginNotGiven};
}

}  // namespace shell
