// Which navigations of a view go ahead: the shell's private addresses, its
// own error page, then the program's policy.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/base/origins.h"
#include "shell/bridge/navigation_gate.h"

namespace shell {
namespace {

const std::string kRemote = "https://site.example/index.php";
const std::string kPackaged = asset_url("index.html");

// The policy would allow in the PrivateAddress rows and refuse in the ShellErrorPage rows, so
// neither verdict can be mistaken for the policy's own answer.
TEST(NavigationGate, EachNavigationAgainstThePrivateAddressesTheErrorPageAndThePolicy) {
  // An address under the bridge's base. The rows refuse it whoever asks: a remote page, a packaged
  // page, or the shell itself.
  const std::string bridge = std::string(bridge_base()) + "log_msg";
  // `policy_allows` is what the policy would answer and `policy_asked` whether it should be
  // consulted at all; a private address and the error page are settled without it.
  struct Case {
    const char* what;
    NavigationRequest request;
    bool policy_allows;
    NavigationVerdict verdict;
    bool policy_asked;
  };
  using enum NavigationVerdict;
  // A packaged page opens for the shell or from another packaged page. The shell's pass covers the
  // top level alone: the same request with top_level false is refused. The error page needs
  // error_page_requested, the top level, and about:blank or data: as the address; lacking one of
  // these, the request goes to the policy.
  const Case cases[] = {
      {"a remote page's link", {.url = kRemote, .view_address = kRemote}, true, Allowed, true},
      {"refused by the policy",
       {.url = kRemote, .view_address = kRemote},
       false,
       RefusedByPolicy,
       true},
      {"a remote page's form to the bridge",
       {.url = bridge, .view_address = kRemote},
       true,
       PrivateAddress,
       false},
      {"a packaged page's own to the bridge",
       {.url = bridge, .view_address = kPackaged},
       true,
       PrivateAddress,
       false},
      {"the shell itself to the bridge",
       {.url = bridge, .sent_by_shell = true, .view_address = kRemote},
       true,
       PrivateAddress,
       false},
      {"a frame to the bridge's scheme",
       {.url = std::string(kBridgeScheme) + "://anything/",
        .top_level = false,
        .view_address = kPackaged},
       true,
       PrivateAddress,
       false},
      {"a remote page to a packaged page",
       {.url = kPackaged, .view_address = kRemote},
       true,
       PrivateAddress,
       false},
      {"a remote page's frame to a packaged page",
       {.url = kPackaged, .top_level = false, .view_address = kRemote},
       true,
       PrivateAddress,
       false},
      {"a frame at the address the shell sent the view to",
       {.url = kPackaged, .top_level = false, .sent_by_shell = true, .view_address = kRemote},
       true,
       PrivateAddress,
       false},
      {"the shell to a packaged page",
       {.url = kPackaged, .sent_by_shell = true, .view_address = kRemote},
       true,
       Allowed,
       true},
      {"a packaged page to another",
       {.url = asset_url("toolbar.html"), .view_address = kPackaged},
       true,
       Allowed,
       true},
      {"the error page, asked for",
       {.url = "about:blank", .view_address = kRemote, .error_page_requested = true},
       false,
       ShellErrorPage,
       false},
      {"the error page from data:",
       {.url = "data:text/html,x", .view_address = kRemote, .error_page_requested = true},
       false,
       ShellErrorPage,
       false},
      {"about:blank with no error page asked for",
       {.url = "about:blank", .view_address = kRemote},
       false,
       RefusedByPolicy,
       true},
      {"a frame's about:blank while the error page is on its way",
       {.url = "about:blank",
        .top_level = false,
        .view_address = kRemote,
        .error_page_requested = true},
       false,
       RefusedByPolicy,
       true},
      {"a remote address while the error page is on its way",
       {.url = kRemote, .view_address = kRemote, .error_page_requested = true},
       false,
       RefusedByPolicy,
       true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    // Stays empty unless the policy is called, which makes a call visible even where its answer
    // would not change the verdict.
    std::optional<std::string> asked;
    const auto verdict = decide_navigation(each.request, [&](const std::string& url) {
      asked = url;
      return each.policy_allows;
    });
    EXPECT_EQ(verdict, each.verdict);
    EXPECT_EQ(asked.has_value(), each.policy_asked);
    // When the policy was asked, it must have been given the request's address unchanged. When it
    // was not, value_or compares the address with itself and passes.
    EXPECT_EQ(asked.value_or(each.request.url), each.request.url);
  }
}

TEST(NavigationGate, WithoutAPolicyOnlyThePrivateAddressesAreRefused) {
  // An empty policy lets the navigation through; it does not refuse by default.
  EXPECT_EQ(decide_navigation({.url = kRemote, .view_address = kRemote}, {}),
            NavigationVerdict::Allowed);
  // The private addresses do not depend on a policy being set.
  EXPECT_EQ(decide_navigation({.url = kPackaged, .view_address = kRemote}, {}),
            NavigationVerdict::PrivateAddress);
}

}  // namespace
}  // namespace shell
