#include "shell/bridge/navigation_gate.h"

#include "shell/base/origins.h"
#include "shell/bridge/bridge_endpoint.h"

namespace shell {
namespace {

// The error page is shown from a string: its document has no address of its
// own ("about:blank"), or a data: address on some engines.
bool starts_error_page(const NavigationRequest& request) {
  return request.error_page_requested && request.top_level &&
         (request.url == "about:blank" || request.url.starts_with("data:"));
}

}  // namespace

NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    const std::function<bool(const std::string&)>& policy) {
  const bool sent_by_shell = request.top_level && request.sent_by_shell;
  if (names_the_bridge(request.url) ||
      !packaged_page_may_load(request.url, request.view_address, sent_by_shell)) {
    return NavigationVerdict::PrivateAddress;
  }
  if (starts_error_page(request)) return NavigationVerdict::ShellErrorPage;
  if (policy && !policy(request.url)) return NavigationVerdict::RefusedByPolicy;
  return NavigationVerdict::Allowed;
}

}  // namespace shell
