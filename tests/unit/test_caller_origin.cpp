// Which bridge requests count as the packaged pages' once the engine has said
// what it knows: the one decision for both backends.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/base/origins.h"
#include "shell/bridge/caller_origin.h"

namespace shell {
namespace {

TEST(CallerOrigin, AMissingOriginIsVouchedForOnlyForAScriptsPostToACheckingEngine) {
  constexpr auto kDocument = RequestContext::Document;
  constexpr auto kFetch = RequestContext::ScriptFetch;
  constexpr auto kOther = RequestContext::Other;
  constexpr auto kUnknown = RequestContext::Unknown;
  struct Case {
    const char* method;
    std::optional<std::string> header;
    RequestContext context;
    bool engine_checks;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      // Windows: "POST requests always contain an Origin header", which the
      // registration's allowed origins check before the event shows it.
      {"POST", std::nullopt, kFetch, true, kLocalOrigin},
      // A form's POST is a navigation: "No-origin requests ... such as link
      // navigations ... are always allowed".
      {"POST", std::nullopt, kDocument, true, std::nullopt},
      {"POST", std::nullopt, kOther, true, std::nullopt},
      {"POST", std::nullopt, kUnknown, true, std::nullopt},
      // Linux: the engine tells no context and checks no allowed origins.
      {"POST", std::nullopt, kUnknown, false, std::nullopt},
      {"POST", std::nullopt, kFetch, false, std::nullopt},
      // Only a POST always carries an Origin: a link or an image sends none.
      {"GET", std::nullopt, kFetch, true, std::nullopt},
      {"OPTIONS", std::nullopt, kFetch, true, std::nullopt},
      // A header that is there is the engine's word, whatever it says.
      {"POST", kLocalOrigin, kUnknown, false, kLocalOrigin},
      {"POST", kLocalOrigin, kDocument, true, kLocalOrigin},
      {"POST", "https://remote.example", kFetch, true, "https://remote.example"},
      {"POST", "null", kFetch, true, "null"},
  };
  for (const auto& c : cases) {
    BridgeRequest request{.method = c.method,
                          .origin = c.header,
                          .key = {},
                          .url = std::string(bridge_base()) + "log_msg",
                          .window_label = "vanu",
                          .read_body = nullptr,
                          .context = c.context,
                          .engine_checks_script_origins = c.engine_checks};
    const auto origin = caller_origin(request);
    EXPECT_EQ(origin, c.origin) << c.method << " " << c.header.value_or("(none)") << " context "
                                << static_cast<int>(c.context) << " checks " << c.engine_checks;
    EXPECT_EQ(may_come_from_local_page(c.method, origin),
              std::string(c.method) == "POST" && c.origin == kLocalOrigin);
  }
}

}  // namespace
}  // namespace shell
