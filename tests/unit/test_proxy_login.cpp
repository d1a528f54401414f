// A load whose proxy asked for a login that was not given: the engine's
// events as a table, and how the failure that ends the load is shown.
#include <gtest/gtest.h>

#include <vector>

#include "shell/load/proxy_login.h"

namespace shell {
namespace {

enum class Event { Started, LoginAsked };

TEST(ProxyLogin, ACancelAfterAProxysLoginWasAskedForIsAFailure) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    LoadFailureKind reported;
    LoadFailureKind shown;
  };
  constexpr auto kCancelled = LoadFailureKind::Cancelled;
  constexpr auto kFailed = LoadFailureKind::Failed;
  const Case cases[] = {
      {"the login not given", {Event::Started, Event::LoginAsked}, kCancelled, kFailed},
      {"a load replaced, no login asked", {Event::Started}, kCancelled, kCancelled},
      {"asked during the load before", {Event::LoginAsked, Event::Started}, kCancelled, kCancelled},
      // Any other failure is the engine's word as it is.
      {"unreachable after a login",
       {Event::Started, Event::LoginAsked},
       LoadFailureKind::Unreachable,
       LoadFailureKind::Unreachable},
      {"insecure after a login",
       {Event::Started, Event::LoginAsked},
       LoadFailureKind::Insecure,
       LoadFailureKind::Insecure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyLogin login;
    for (const Event event : c.events) {
      if (event == Event::Started) login.load_started();
      if (event == Event::LoginAsked) login.login_asked();
    }
    const LoadFailure shown = login.failed({c.reported, "engine words"});
    EXPECT_EQ(shown.kind, c.shown);
    EXPECT_EQ(shown.detail,
              c.shown == c.reported ? "engine words" : "407 Proxy Authentication Required");
    // Told once: the load that failed is over.
    EXPECT_EQ(login.failed({kCancelled, "again"}).kind, kCancelled);
  }
}

}  // namespace
}  // namespace shell
