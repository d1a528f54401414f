// The mixed-content rules read as the engine reads them: each rule whose
// trigger matches a load adds its action, "ignore-previous-rules" drops the
// actions gathered so far, and a block wins over an upgrade. The patterns are
// matched without regard to case, as the engine's are by default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "shell/browsing/mixed_content_rules.h"

namespace shell {
namespace {

using nlohmann::json;

// What a load comes to once the rules are applied: let through as it is, blocked, or moved to
// https.
enum class Fate { Loads, Refused, Upgraded };

struct Load {
  std::string url;
  std::string type;   // the rules' resource type
  std::string top;    // the top document's address
  std::string frame;  // the address of the frame that loads it, or of the frame it goes into
  // Chooses the load context the rules see. A document load with this set is a page put into a
  // frame; without it, a navigation of the top page.
  bool child_frame = false;
};

// A search, not a whole match: a pattern may hit anywhere in the text, so one meant for the start
// of an address has to carry its own anchor.
bool matches(const std::string& pattern, const std::string& text) {
  return std::regex_search(text, std::regex(pattern, std::regex::ECMAScript | std::regex::icase));
}

bool any_matches(const json& patterns, const std::string& text) {
  for (const json& pattern : patterns) {
    if (matches(pattern.get<std::string>(), text)) return true;
  }
  return false;
}

// A trigger without the key sets no limit, so the answer is yes; with the key, the value has to be
// in its list, spelled the same. An empty list would match nothing.
bool listed(const json& trigger, const char* key, const std::string& value) {
  if (!trigger.contains(key)) return true;
  for (const json& item : trigger[key]) {
    if (item.get<std::string>() == value) return true;
  }
  return false;
}

// The conditions are joined by "and". url-filter is required, and at() throws when a rule lacks
// it; the other four count when present.
bool triggered(const json& trigger, const Load& load) {
  if (!matches(trigger.at("url-filter").get<std::string>(), load.url)) return false;
  if (trigger.contains("if-top-url") && !any_matches(trigger["if-top-url"], load.top)) return false;
  if (trigger.contains("if-frame-url") && !any_matches(trigger["if-frame-url"], load.frame)) {
    return false;
  }
  return listed(trigger, "resource-type", load.type) &&
         listed(trigger, "load-context", load.child_frame ? "child-frame" : "top-frame");
}

// Rules are read in order, but order matters just through ignore-previous-rules. Block then ignore
// gives Loads, ignore then block gives Refused, and block with make-https gives Refused whichever
// comes first.
Fate fate_of(const json& rules, const Load& load) {
  std::vector<std::string> actions;
  for (const json& rule : rules) {
    if (!triggered(rule.at("trigger"), load)) continue;
    const std::string action = rule.at("action").at("type").get<std::string>();
    if (action == "ignore-previous-rules") {
      actions.clear();
    } else {
      actions.push_back(action);
    }
  }
  if (std::find(actions.begin(), actions.end(), "block") != actions.end()) return Fate::Refused;
  if (std::find(actions.begin(), actions.end(), "make-https") != actions.end()) {
    return Fate::Upgraded;
  }
  return Fate::Loads;
}

struct FateCase {
  const char* name;
  Load load;
  Fate fate;
};

// Taking the array by reference keeps its length N, which lets the tests pass a plain table. The
// rules are parsed once per table, and parse() throws if they are not valid JSON, which fails the
// test.
template <std::size_t N>
void expect_fates(const FateCase (&cases)[N]) {
  const json rules = json::parse(mixed_content_rules());
  for (const FateCase& test : cases) {
    EXPECT_EQ(fate_of(rules, test.load), test.fate) << test.name;
  }
}

// The scheme is what counts in these three: an https page, a plain one, and an https frame that
// can sit in either.
constexpr char kSite[] = "https://www.site.example/exeIndex.php";
constexpr char kPlainSite[] = "http://plain.example/";
constexpr char kSecureFrame[] = "https://frame.example/inner.html";

TEST(MixedContentRules, WhatAnHttpsPageMayLoadOverPlainHttp) {
  const FateCase cases[] = {
      {"the log service", {"http://127.0.0.1:47801/log", "fetch", kSite, kSite}, Fate::Loads},
      {"a beacon to it", {"http://127.0.0.1:47801/log", "ping", kSite, kSite}, Fate::Loads},
      {"any 127/8 address", {"http://127.200.3.4/", "fetch", kSite, kSite}, Fate::Loads},
      {"localhost", {"http://localhost:8080/x", "fetch", kSite, kSite}, Fate::Loads},
      {"localhost, upper case", {"http://LOCALHOST/x", "fetch", kSite, kSite}, Fate::Loads},
      {"[::1]", {"http://[::1]:47801/log", "fetch", kSite, kSite}, Fate::Loads},
      {"loopback from a frame",
       {"http://127.0.0.1/log", "fetch", kSite, kSecureFrame, true},
       Fate::Loads},
      {"another host", {"http://example.com/log", "fetch", kSite, kSite}, Fate::Refused},
      {"128.0.0.1", {"http://128.0.0.1/", "fetch", kSite, kSite}, Fate::Refused},
      {"a private address", {"http://10.0.0.1/", "fetch", kSite, kSite}, Fate::Refused},
      {"[::2]", {"http://[::2]/", "fetch", kSite, kSite}, Fate::Refused},
      {"a host under 127.0.0.1",
       {"http://127.0.0.1.example.com/", "fetch", kSite, kSite},
       Fate::Refused},
      {"a host under localhost",
       {"http://localhost.example.com/", "fetch", kSite, kSite},
       Fate::Refused},
      {"localhost as user information",
       {"http://localhost@example.com/", "fetch", kSite, kSite},
       Fate::Refused},
      {"loopback as user information",
       {"http://127.0.0.1:1@example.com/", "fetch", kSite, kSite},
       Fate::Refused},
      {"a script", {"http://example.com/a.js", "script", kSite, kSite}, Fate::Refused},
      {"a web socket", {"http://example.com/ws", "websocket", kSite, kSite}, Fate::Refused},
      {"another host from a frame",
       {"http://example.com/", "fetch", kSite, kSecureFrame, true},
       Fate::Refused},
      {"a frame of another host",
       {"http://example.com/", "document", kSite, kSite, true},
       Fate::Refused},
      {"a frame of a loopback page",
       {"http://127.0.0.1/", "document", kSite, kSite, true},
       Fate::Refused},
      {"an image on a host name",
       {"http://cdn.example/a.png", "image", kSite, kSite},
       Fate::Upgraded},
      {"media on a host name", {"http://cdn.example/v.mp4", "media", kSite, kSite}, Fate::Upgraded},
      {"an image on loopback", {"http://127.0.0.1/a.png", "image", kSite, kSite}, Fate::Loads},
      {"an image on an IP address",
       {"http://10.0.0.1/a.png", "image", kSite, kSite},
       Fate::Refused},
      {"an image on another port",
       {"http://cdn.example:8080/a.png", "image", kSite, kSite},
       Fate::Refused},
      {"a page of its own, not mixed",
       {"http://example.com/", "document", kSite, kSite},
       Fate::Loads},
      {"over HTTPS", {"https://example.com/log", "fetch", kSite, kSite}, Fate::Loads},
  };
  expect_fates(cases);
}

// The top page is plain http, so the frame's own https address has to bring the rules in. The same
// fetch of example.com loads for the page and is refused for the frame.
TEST(MixedContentRules, AnHttpsFrameInAPlainHttpPageIsCoveredForItsOwnLoads) {
  const FateCase cases[] = {
      {"the plain page itself",
       {"http://example.com/", "fetch", kPlainSite, kPlainSite},
       Fate::Loads},
      {"the frame, another host",
       {"http://example.com/", "fetch", kPlainSite, kSecureFrame, true},
       Fate::Refused},
      {"the frame, loopback",
       {"http://127.0.0.1:47801/", "fetch", kPlainSite, kSecureFrame, true},
       Fate::Loads},
      {"the frame, an image",
       {"http://cdn.example/a.png", "image", kPlainSite, kSecureFrame, true},
       Fate::Upgraded},
  };
  expect_fates(cases);
}

}  // namespace
}  // namespace shell
