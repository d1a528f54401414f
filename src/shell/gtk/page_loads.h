// A view's page loads, fed to the core's PageLoadTracker from the engine's
// signals, and its steps carried out: the page-load reports, the shell's
// error page in place of a failed main-frame load or a dead web process, and
// the retry timer, cut short when the system reports the network back.
//
// The error page is loaded as alternate content for the failed address, with
// no base address: its document has an opaque origin, so it has no bridge and
// nothing a remote page could reach or gain by imitating it. Its retry button
// only navigates to the address again.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "shell/gtk/signal_connections.h"
#include "shell/load/load_step_runner.h"
#include "shell/load/page_load_tracker.h"
#include "shell/load/proxy_login.h"
#include "shell/runtime/window.h"

namespace shell::gtk {

class PageLoads final : private LoadStepRunner {
 public:
  // `view` must outlive this object. Without a page template the engine's
  // own error page stays in place.
  PageLoads(WebKitWebView* view, std::optional<std::string> error_template,
            PageLoadHandler on_page_load);
  PageLoads(const PageLoads&) = delete;
  PageLoads& operator=(const PageLoads&) = delete;
  ~PageLoads() override;

  // The policy let a navigation to `url` through. When a page starts a
  // navigation itself, the view still reports the old address as the load
  // starts, so the start is reported with this one.
  void navigation_allowed(std::string url) { navigating_to_ = std::move(url); }

  // Ends the view's web process, hung perhaps, and loads its page again in a
  // new one: a reload the user asked for, not a process that died.
  void restart_page();

 private:
  void report(const PageLoadEvent& event) override;
  void show_error_page(const ErrorPageLoad& page) override;
  void arm_timer(std::chrono::milliseconds wait) override;
  void cancel_timer() override;
  void load(const std::string& url) override;
  // A failure's steps; true when the error page stands in for the load.
  gboolean carry_out_failure(const LoadSteps& steps);

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, PageLoads* self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const gchar* uri,
                                 GError* error, PageLoads* self);
  static gboolean on_tls_failed(WebKitWebView* view, const gchar* uri, GTlsCertificate* cert,
                                GTlsCertificateFlags errors, PageLoads* self);
  static void on_renderer_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                PageLoads* self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available, PageLoads* self);
  static gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                  PageLoads* self);
  static gboolean on_timer_due(gpointer self);

  WebKitWebView* view_;
  const PageLoadHandler on_page_load_;
  std::string navigating_to_;
  bool restarting_ = false;
  PageLoadTracker tracker_;
  ProxyLogin proxy_login_;
  guint timer_source_ = 0;
  SignalConnections signals_;
};

}  // namespace shell::gtk
