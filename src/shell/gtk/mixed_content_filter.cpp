#include "shell/gtk/mixed_content_filter.h"

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "shell/base/callback_boundary.h"

namespace shell::gtk {
namespace {

using nlohmann::json;

constexpr const char* kRulesIdentifier = "mixed-content";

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

// Rules apply in order; "ignore-previous-rules" cancels the earlier ones that
// matched the same load.
std::string rules_json() {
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

struct PendingRules {
  bool done = false;
  GObjectPtr<WebKitUserContentFilter> rules;
};

void on_rules_saved(GObject* store, GAsyncResult* result, gpointer pending) {
  at_callback_boundary("the content rules", [&] {
    auto* waiting = static_cast<PendingRules*>(pending);
    GError* error = nullptr;
    waiting->rules.reset(webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error));
    const GErrorPtr owned(error);  // a failure leaves the engine's defaults in force
    waiting->done = true;
  });
}

// WebKit compiles off the main thread (about a millisecond for these rules)
// and answers on the main loop, which is iterated here until it has. This runs
// before any view exists, so that no page ever sees the relaxed settings
// without the rules, and the first remote page already has them.
GObjectPtr<WebKitUserContentFilter> compile_rules(const std::string& folder) {
  const GObjectPtr<WebKitUserContentFilterStore> store(
      webkit_user_content_filter_store_new(folder.c_str()));
  const std::string source = rules_json();
  const GBytesPtr bytes(g_bytes_new(source.data(), source.size()));
  PendingRules pending;
  webkit_user_content_filter_store_save(store.get(), kRulesIdentifier, bytes.get(), nullptr,
                                        on_rules_saved, &pending);
  while (!pending.done) {
    g_main_context_iteration(nullptr, TRUE);
  }
  return std::move(pending.rules);
}

struct FeatureListUnref {
  void operator()(WebKitFeatureList* list) const { webkit_feature_list_unref(list); }
};

WebKitFeature* find_feature(WebKitFeatureList* features, std::string_view identifier) {
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (identifier == webkit_feature_get_identifier(feature)) {
      return feature;
    }
  }
  return nullptr;
}

}  // namespace

GObjectPtr<WebKitUserContentFilter> narrow_mixed_content(WebKitSettings* settings,
                                                         const std::string& folder) {
  GObjectPtr<WebKitUserContentFilter> rules = compile_rules(folder);
  if (!rules) {
    return rules;
  }
  const std::unique_ptr<WebKitFeatureList, FeatureListUnref> features(
      webkit_settings_get_all_features());
  WebKitFeature* allow_display = find_feature(features.get(), "AllowDisplayOfInsecureContent");
  WebKitFeature* upgrade = find_feature(features.get(), "UpgradeMixedContent");
  // Together or not at all: with upgrading on, the engine refuses the rest.
  if (allow_display != nullptr && upgrade != nullptr) {
    webkit_settings_set_feature_enabled(settings, allow_display, TRUE);
    webkit_settings_set_feature_enabled(settings, upgrade, FALSE);
  }
  return rules;
}

}  // namespace shell::gtk
