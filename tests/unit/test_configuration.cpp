/*
 * Pins the values the app is built with: its identity, what its pages may use, its embedded files
 * and the version format. Some checks tie two sources together, such as the log origin and the
 * page script, so changing one alone fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/configuration.h"
#include "app/embedded.h"

namespace vanu {
namespace {

TEST(Configuration, IdentityAndVersion) {
  const auto config = AppConfiguration();
  EXPECT_EQ(config.identity.product_name, "瓦努");
  EXPECT_EQ(config.identity.identifier, "com.vanu.app");
  const auto& version = config.identity.version;
  EXPECT_EQ(version.major, 0u);
  EXPECT_EQ(version.minor, 1u);
  EXPECT_EQ(version.patch, 0u);
  EXPECT_EQ(version.pre_release, "");
  EXPECT_EQ(version.build, "");
}

// Compares the full lists, so adding a window or an operation set fails until this test is changed
// too.
TEST(Configuration, GrantNamesOnlyTheMainWindowAndLocalPages) {
  const auto grant = PageAccessGrant();
  EXPECT_EQ(grant.windows, std::vector<std::string>{"vanu"});
  EXPECT_TRUE(grant.local_pages);
  EXPECT_EQ(grant.operation_sets,
            (std::vector<shell::OperationSet>{shell::OperationSet::CoreDefault,
                                              shell::OperationSet::DialogDefault}));
}

TEST(Configuration, TheLogServiceIsWhereThePageScriptsBeaconsGo) {
  const auto script = embedded::PageScript();
  const std::string text(script.begin(), script.end());
  const std::string origin = AppConfiguration().log_service_origin;
  // Searches for the exact script text, so even a change of quotes or spacing in that line of the
  // script fails here.
  EXPECT_NE(text.find("var BEACON_URL = '" + origin + "/log';"), std::string::npos) << origin;
}

TEST(Configuration, ContextCarriesPagesAndDefaultIcon) {
  const auto context = make_context();
  for (const char* key : {"/splash.html", "/index.html", "/toolbar.html", "/startup.png"}) {
    EXPECT_TRUE(context.assets.files.contains(key)) << key;
  }
  EXPECT_EQ(context.default_window_icon.width, 32u);
  // 32 by 32 pixels at four bytes each make 4096.
  EXPECT_EQ(context.default_window_icon.rgba.size(), 4096u);
}

// Refuses a missing or fourth number, a leading zero and empty pre-release parts, as in "1.0.0-"
// and "1.0.0-a..b". In "1.0.0-a+b" the plus sign ends the pre-release and starts the build.
TEST(Version, ParsesSemanticVersionsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    const char* pre;
    const char* build;
  };
  const Case cases[] = {
      {"0.1.0", true, "", ""},
      {"1.22.333", true, "", ""},
      {"1.0.0-rc.1", true, "rc.1", ""},
      {"1.0.0+build.5", true, "", "build.5"},
      {"1.0.0-a+b", true, "a", "b"},
      {"1.0", false, "", ""},
      {"01.0.0", false, "", ""},
      {"1.0.0-", false, "", ""},
      {"1.0.0.0", false, "", ""},
      {"a.b.c", false, "", ""},
      {"", false, "", ""},
      {"1.0.0-a..b", false, "", ""},
  };
  for (const auto& c : cases) {
    const auto parsed = shell::Version::parse(c.text);
    // Has to stop the test on a mismatch, since value() below is read only for texts that parsed.
    ASSERT_EQ(static_cast<bool>(parsed), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(parsed.value().pre_release, c.pre) << c.text;
    EXPECT_EQ(parsed.value().build, c.build) << c.text;
  }
}

}  // namespace
}  // namespace vanu
