// The browser engine's context shared by every view of the application: the
// per-user data folders, the sandbox of its web processes, the engine
// settings with their content rules, the packaged-asset origin and the page
// bridge's endpoint.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/assets/packaged_assets.h"
#include "shell/gtk/bridge_scheme.h"
#include "shell/gtk/engine_sandbox.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

class WebContext {
 public:
  // `identifier` names the per-user data and cache folders. Every web process
  // of the context starts in the engine's sandbox unless `sandbox` is Off.
  WebContext(const std::string& identifier, AssetTable assets, EngineSandbox sandbox);
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  // A view of this context with the shell's settings and policies that runs
  // exactly the scripts of `scripts`. The context's content rules are added to
  // `scripts`, so that they hold in every view that shares it.
  GtkWidget* new_view(WebKitUserContentManager* scripts) const;

  // Answers the page bridge's scheme in this context; `labels` and `host`
  // must outlive it.
  void serve_bridge(const ViewLabels& labels, BackendHost& host);

  const AssetTable& assets() const { return assets_; }

 private:
  AssetTable assets_;  // read by the scheme handler for the context's lifetime
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
  GObjectPtr<WebKitWebsitePolicies> policies_;
  // Go with settings_; null when the engine's defaults hold.
  GObjectPtr<WebKitUserContentFilter> mixed_content_rules_;
};

}  // namespace shell::gtk
