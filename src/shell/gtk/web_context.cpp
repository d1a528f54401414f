#include "shell/gtk/web_context.h"

#include "shell/browsing/site_user_agent.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/mixed_content_filter.h"

namespace shell::gtk {
namespace {

std::string user_folder(const gchar* base, const std::string& identifier,
                        const gchar* sub = nullptr) {
  const GCharPtr path(g_build_filename(base, identifier.c_str(), sub, nullptr));
  return path.get();
}

// Cookies, local storage and cache live in per-user folders so that a login
// on the site survives a restart.
GObjectPtr<WebKitWebContext> new_persistent_context(const std::string& identifier) {
  const std::string data = user_folder(g_get_user_data_dir(), identifier);
  const std::string cache = user_folder(g_get_user_cache_dir(), identifier);
  const GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  // Without a storage file the engine keeps cookies for the session only.
  const GCharPtr cookies(g_build_filename(data.c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.get(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return GObjectPtr<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

}  // namespace

WebContext::WebContext(const std::string& identifier, AssetTable assets, EngineSandbox sandbox)
    : assets_(std::move(assets)),
      context_(new_persistent_context(identifier)),
      settings_(webkit_settings_new_with_settings("enable-developer-extras", FALSE, nullptr)),
      policies_(
          webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr)),
      mixed_content_rules_(narrow_mixed_content(
          settings_.get(), user_folder(g_get_user_cache_dir(), identifier, "content-rules"))) {
  const std::string agent = site_user_agent(webkit_settings_get_user_agent(settings_.get()));
  webkit_settings_set_user_agent(settings_.get(), agent.c_str());
  register_asset_scheme(context_.get(), assets_);
  // The engine reaches what the web processes need by itself, the shell's
  // media plugins and their registry too (GST_PLUGIN_PATH, GST_REGISTRY).
  webkit_web_context_set_sandbox_enabled(context_.get(), sandbox == EngineSandbox::On);
}

void WebContext::serve_bridge(const ViewLabels& labels, BackendHost& host) {
  register_bridge_scheme(context_.get(), labels, host);
}

GtkWidget* WebContext::new_view(WebKitUserContentManager* scripts) const {
  if (mixed_content_rules_) {
    webkit_user_content_manager_add_filter(scripts, mixed_content_rules_.get());
  }
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                 "user-content-manager", scripts, "settings", settings_.get(),
                                 "website-policies", policies_.get(), nullptr));
}

}  // namespace shell::gtk
