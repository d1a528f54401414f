/*
 * Checks the view's three callbacks by their return values and by the lines they log. Navigation
 * is allowed for each scheme tried, new windows are allowed only by address prefix, and page
 * loading is merely recorded. Each test creates its temporary profile before calling a callback,
 * because the log is read back from it.
 */
#include <gtest/gtest.h>

#include "app/view_policies.h"
#include "log_file.h"

namespace vanu {
namespace {

TEST(NavigationPolicy, AllowsAndLogsEveryScheme) {
  testing::TemporaryProfile profile;
  for (const char* url : {"https://h5.example.test/exeIndex.php", "http://127.0.0.1/",
                          "about:blank", "data:text/html,x", "vanu://localhost/splash.html"}) {
    EXPECT_TRUE(on_navigation(url));
  }
  EXPECT_EQ(profile.log_lines(),
            (std::vector<std::string>{
                "[native] [nav] https://h5.example.test/exeIndex.php",
                "[native] [nav] http://127.0.0.1/", "[native] [nav] about:blank",
                "[native] [nav] data:text/html,x", "[native] [nav] vanu://localhost/splash.html"}));
}

TEST(NewWindowPolicy, AllowsOnlyAddressesBeginningWithHttps) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://h5.example.test/video?id=1", true},
      {"https://", true},
      {"http://h5.example.test/", false},
      {"about:blank", false},
      {"data:text/html,<p>x</p>", false},
      {"blob:https://h5.example.test/5c1f", false},
      {"javascript:alert(1)", false},
      {"HTTPS://H5.EXAMPLE.TEST/", false},  // the engine lower-cases before we see it
      {"https:/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // A fresh profile for each case keeps the log to the single line expected below.
    testing::TemporaryProfile profile;
    const auto response = on_new_window(c.url);
    EXPECT_EQ(response == shell::NewWindowResponse::Allow, c.allowed) << c.url;
    // Refused addresses are logged as well, with the URL exactly as it was received.
    EXPECT_EQ(profile.log_lines(),
              std::vector<std::string>{std::string("[native] [new_window] url=") + c.url +
                                       " allow=" + (c.allowed ? "true" : "false")});
  }
}

TEST(PageLoadObserver, LogsStartedThenFinished) {
  testing::TemporaryProfile profile;
  const std::string url = "http://127.0.0.1:47801/exeIndex.php";
  on_page_load({shell::PageLoadEvent::Stage::Started, url});
  on_page_load({shell::PageLoadEvent::Stage::Finished, url});
  EXPECT_EQ(profile.log_lines(), (std::vector<std::string>{"[native] [page:started] " + url,
                                                           "[native] [page:finished] " + url}));
}

}  // namespace
}  // namespace vanu
