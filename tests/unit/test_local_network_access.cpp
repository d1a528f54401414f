// Which requests to reach the local network the shell allows by itself: the
// main site's frames asking for the loopback log service, and nothing wider.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/site_permissions/local_network_access.h"

namespace shell {
namespace {

constexpr char kSite[] = "https://h5.example.test";
constexpr char kLogService[] = "http://127.0.0.1:8769";

TEST(LocalNetworkAccess, OnlyTheMainSitesFramesReachOnlyTheLogService) {
  constexpr auto kAllow = LocalNetworkAnswer::Allow;
  constexpr auto kDefault = LocalNetworkAnswer::EngineDefault;
  struct Case {
    const char* name;
    std::string requester;
    std::optional<std::string> target;
    bool main_view;
    LocalNetworkAnswer answer;
  };
  const Case cases[] = {
      {"the beacons of the site's frames", kSite, kLogService, true, kAllow},
      {"origins as the engine writes them, without case", "https://H5.Example.Test",
       "HTTP://127.0.0.1:8769", true, kAllow},
      // Nothing wider.
      {"an address not named: any device", kSite, std::nullopt, true, kDefault},
      {"another loopback port", kSite, "http://127.0.0.1:8770", true, kDefault},
      {"the loopback by name", kSite, "http://localhost:8769", true, kDefault},
      {"a private address", kSite, "http://192.168.1.1", true, kDefault},
      {"a framed other site", "https://ads.example", kLogService, true, kDefault},
      {"a pop-up's page", kSite, kLogService, false, kDefault},
      {"a page with no origin", "", kLogService, true, kDefault},
      {"a site that only starts like it", "https://h5.example.test.evil", kLogService, true,
       kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LocalNetworkRequest request{
        .requester_origin = c.requester, .target_origin = c.target, .main_view = c.main_view};
    EXPECT_EQ(answer_local_network(request, kSite, kLogService), c.answer);
  }
}

}  // namespace
}  // namespace shell
