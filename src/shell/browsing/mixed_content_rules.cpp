#include "shell/browsing/mixed_content_rules.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace shell {
namespace {

using nlohmann::json;

// Everything a document loads besides frames and pop-ups. A frame's own load
// is matched against the frame it goes into, not the document that asks for
// it, so frames have a rule of their own below.
constexpr std::array kSubresources = {"image", "style-sheet",  "script",    "font",
                                      "raw",   "svg-document", "media",     "ping",
                                      "fetch", "other",        "websocket", "csp-report"};
constexpr std::array kPassive = {"image", "media"};
constexpr std::array kSecureDocument = {"^https://"};
constexpr std::array kChildFrame = {"child-frame"};

constexpr const char* kPlainHttp = "^http://";
// A host name on the default port: what the engine upgrades by default. Not
// an IP address (digits and dots only), not a port, not user information.
constexpr const char* kUpgradableHost = "^http://[^:/@]*[a-z-][^:/@]*/";
// The loopback hosts. Content rules know no alternation, hence one each.
constexpr std::array kLoopbackHosts = {
    R"(^http://127\.[0-9]+\.[0-9]+\.[0-9]+(:[0-9]+)?/)",
    R"(^http://localhost(:[0-9]+)?/)",
    R"(^http://\[::1\](:[0-9]+)?/)",
};

json rule(json trigger, const char* action) {
  return {{"trigger", std::move(trigger)}, {"action", {{"type", action}}}};
}

}  // namespace

// "ignore-previous-rules" cancels the earlier rules that matched the same load.
std::string mixed_content_rules() {
  json rules = json::array();
  // The top document is HTTPS: the loads of all its frames are mixed content.
  rules.push_back(rule({{"url-filter", kPlainHttp},
                        {"if-top-url", kSecureDocument},
                        {"resource-type", kSubresources}},
                       "block"));
  rules.push_back(rule({{"url-filter", kPlainHttp},
                        {"if-top-url", kSecureDocument},
                        {"resource-type", {"document"}},
                        {"load-context", kChildFrame}},
                       "block"));
  // An HTTPS frame inside a plain-HTTP top document: the frame's own loads.
  const json secure_frame = {{"if-frame-url", kSecureDocument}, {"load-context", kChildFrame}};
  json from_frame = {{"url-filter", kPlainHttp}, {"resource-type", kSubresources}};
  from_frame.update(secure_frame);
  rules.push_back(rule(from_frame, "block"));
  // Images and media on other hosts go over HTTPS instead, as by default.
  for (const json& secure : {json{{"if-top-url", kSecureDocument}}, secure_frame}) {
    json passive = {{"url-filter", kUpgradableHost}, {"resource-type", kPassive}};
    passive.update(secure);
    rules.push_back(rule(passive, "ignore-previous-rules"));
    rules.push_back(rule(passive, "make-https"));
  }
  // Loopback is a secure destination: plain HTTP stays plain and goes through.
  // Frames of loopback pages stay refused, as by default.
  for (const char* host : kLoopbackHosts) {
    rules.push_back(
        rule({{"url-filter", host}, {"resource-type", kSubresources}}, "ignore-previous-rules"));
  }
  return rules.dump();
}

}  // namespace shell
