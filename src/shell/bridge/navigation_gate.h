// Whether a view's navigation goes ahead, for every engine alike. The shell's
// private addresses come first: no document or frame goes to the bridge (a
// page's form could post to it as a navigation), and a packaged page, which
// runs with the bridge's origin, loads only where the packaged pages are the
// top document already or where the shell sent the view. The shell's own
// error page is no navigation of the page's; every other one is the
// program's policy's to decide.
#pragma once

#include <functional>
#include <string>

namespace shell {

struct NavigationRequest {
  std::string url;
  bool top_level = true;       // the view's top document, not a frame of it
  bool sent_by_shell = false;  // the shell itself sent the view to `url`
  std::string view_address;    // the top document the view shows now
  // The shell has asked for its error page, whose load is on its way.
  bool error_page_requested = false;
};

enum class NavigationVerdict {
  Allowed,         // by the program's policy, or with none
  ShellErrorPage,  // the shell's own error page: no policy sees it
  PrivateAddress,  // cancelled: the bridge, or a packaged page out of place
  RefusedByPolicy,
};

inline bool goes_ahead(NavigationVerdict verdict) {
  return verdict == NavigationVerdict::Allowed || verdict == NavigationVerdict::ShellErrorPage;
}

// `policy` is asked only about a navigation that nothing before it decided;
// an empty one allows everything.
NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    const std::function<bool(const std::string&)>& policy);

}  // namespace shell
