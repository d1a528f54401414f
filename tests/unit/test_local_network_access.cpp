// Which requests to reach the local network the shell allows by itself: the
// main view's frames asking for the loopback log service, and nothing wider.
#include <gtest/gtest.h>

#include <string>

#include "shell/site_permissions/local_network_access.h"

namespace shell {
namespace {

constexpr char kLogService[] = "http://127.0.0.1:8769";

// Allow takes three things together: the kind LocalNetwork or Unknown, the main view, and an
// origin equal to the log service's apart from letter case and one final slash. Each row that
// expects the default breaks just one of the three. Port 87690 starts with 8769 and is still no
// match, so comparing by prefix would be wrong.
TEST(LocalNetworkAccess, OnlyTheMainViewsFramesReachOnlyTheLogService) {
  constexpr auto kAllow = LocalNetworkAnswer::Allow;
  // No row expects an outright refusal; what is not allowed gets this answer.
  constexpr auto kDefault = LocalNetworkAnswer::EngineDefault;
  constexpr auto kLocal = RequestedKind::LocalNetwork;
  // With the right origin this kind is allowed like kLocal, while RequestedKind::Other with the
  // same origin is not.
  constexpr auto kUnknown = RequestedKind::Unknown;
  struct Case {
    const char* name;
    RequestedKind kind;
    std::string origin;
    bool main_view;
    LocalNetworkAnswer answer;
  };
  const Case cases[] = {
      {"the beacons' address", kLocal, kLogService, true, kAllow},
      {"the same, as a kind newer than the backend knows", kUnknown, kLogService, true, kAllow},
      {"origins as the engine writes them, without case", kLocal, "HTTP://127.0.0.1:8769", true,
       kAllow},
      {"with the root's slash", kLocal, "http://127.0.0.1:8769/", true, kAllow},
      {"with a path", kLocal, "http://127.0.0.1:8769/log", true, kDefault},
      // Nothing wider.
      {"the site itself: any device", kLocal, "https://h5.example.test", true, kDefault},
      {"another loopback port", kLocal, "http://127.0.0.1:8770", true, kDefault},
      {"the loopback by name", kLocal, "http://localhost:8769", true, kDefault},
      {"a private address", kLocal, "http://192.168.1.1", true, kDefault},
      {"an address that only starts like it", kLocal, "http://127.0.0.1:87690", true, kDefault},
      {"a pop-up's page", kLocal, kLogService, false, kDefault},
      {"no origin", kLocal, "", true, kDefault},
      {"a kind the backend knows is something else", RequestedKind::Other, kLogService, true,
       kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LocalNetworkRequest request{.kind = c.kind, .origin = c.origin, .main_view = c.main_view};
    EXPECT_EQ(answer_local_network(request, kLogService), c.answer);
  }
}

}  // namespace
}  // namespace shell
