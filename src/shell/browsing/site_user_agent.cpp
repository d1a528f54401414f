#include "shell/browsing/site_user_agent.h"

namespace shell {
namespace {

// Chromium's release of the Linux engine's time (WebKitGTK 2.50, autumn 2025),
// in the reduced form that Chromium itself sends: sites that compare versions
// see a browser of the same age as the engine.
constexpr std::string_view kChromiumVersion = "140.0.0.0";
constexpr std::string_view kEngineToken = "AppleWebKit/";
constexpr std::string_view kLikeGecko = "(KHTML, like Gecko)";

}  // namespace

std::string site_user_agent(std::string_view engine_default) {
  const std::string chrome = " Chrome/" + std::string(kChromiumVersion);
  const auto gecko = engine_default.find(kLikeGecko);
  const auto engine = engine_default.find(kEngineToken);
  if (gecko == std::string_view::npos || engine == std::string_view::npos) {
    return std::string(engine_default) + chrome;
  }
  const auto version_start = engine + kEngineToken.size();
  const auto version_end = engine_default.find(' ', version_start);
  const std::string_view webkit_version =
      engine_default.substr(version_start, version_end - version_start);
  return std::string(engine_default.substr(0, gecko + kLikeGecko.size())) + chrome + " Safari/" +
         std::string(webkit_version);
}

}  // namespace shell
