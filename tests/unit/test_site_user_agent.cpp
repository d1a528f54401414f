/*
 * Checks the user agent sent to sites, built from the engine's default string. A Version token is
 * replaced by the Chrome token in the same place, and without one the Chrome token goes in before
 * Safari. With neither present it is appended at the end, after a space.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/browsing/site_user_agent.h"

namespace shell {
namespace {

TEST(SiteUserAgent, TheEnginesBrowserTokensGiveWayToChromesAndTheRestStays) {
  const struct {
    const char* engine_default;
    const char* sent;
  } cases[] = {
      {"Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
       "Version/18.0 Safari/605.1.15",
       "Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
       "Chrome/140.0.0.0 Safari/605.1.15"},
      {"Mozilla/5.0 (X11; Linux aarch64) AppleWebKit/612.1 (KHTML, like Gecko) Safari/612.1",
       "Mozilla/5.0 (X11; Linux aarch64) AppleWebKit/612.1 (KHTML, like Gecko) "
       "Chrome/140.0.0.0 Safari/612.1"},
      // Tokens the shell does not know: Chrome's is added, nothing taken away.
      {"Mozilla/5.0 (X11; Linux x86_64) Custom/1.0",
       "Mozilla/5.0 (X11; Linux x86_64) Custom/1.0 "
       "Chrome/140.0.0.0"},
      {"", " Chrome/140.0.0.0"},
  };
  for (const auto& test : cases) {
    // Compares the whole string, so platform and engine tokens must come through unchanged.
    EXPECT_EQ(site_user_agent(test.engine_default), test.sent) << test.engine_default;
  }
}

}  // namespace
}  // namespace shell
