#include "shell/gtk/mixed_content_filter.h"

#include <memory>
#include <string_view>
#include <utility>

#include "shell/base/callback_boundary.h"
#include "shell/browsing/mixed_content_rules.h"

namespace shell::gtk {
namespace {

constexpr const char* kRulesIdentifier = "mixed-content";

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
  const std::string source = mixed_content_rules();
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
