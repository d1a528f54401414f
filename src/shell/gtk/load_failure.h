// A view's answer to a page it cannot show: a failed main-frame load or the
// death of its web process puts the shell's error page in the view, which
// tries the address again as LoadRecovery decides: after a wait, at once when
// the system reports the network back, or only at the user's click.
//
// The error page is loaded as alternate content for the failed address, with
// no base address: its document has an opaque origin, so it has no bridge and
// nothing a remote page could reach or gain by imitating it. Its retry button
// only navigates to the address again.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "shell/assets/packaged_assets.h"
#include "shell/gtk/signal_connections.h"
#include "shell/load/load_recovery.h"

namespace shell::gtk {

// The error page's template among the packaged files, if the program has one.
std::optional<std::string> packaged_error_page(const AssetTable& assets);

class LoadFailurePages {
 public:
  // `view` must outlive this object. Without a page template the engine's
  // own error page stays in place.
  LoadFailurePages(WebKitWebView* view, std::optional<std::string> page_template);
  LoadFailurePages(const LoadFailurePages&) = delete;
  LoadFailurePages& operator=(const LoadFailurePages&) = delete;
  ~LoadFailurePages();

  // The address to report for a load-changed event whose view would report
  // `url`: for the end of a load that never committed, the address it set
  // out for; nothing for the error page's own loads.
  std::optional<std::string> page_load(WebKitLoadEvent event, std::string url);

 private:
  bool failed(LoadFailureKind kind, const char* uri, const char* detail);
  void show(const ErrorPage& page);
  void retry();
  void arm_retry();
  void cancel_retry();

  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const gchar* uri,
                                 GError* error, LoadFailurePages* self);
  static gboolean on_tls_failed(WebKitWebView* view, const gchar* uri, GTlsCertificate* cert,
                                GTlsCertificateFlags errors, LoadFailurePages* self);
  static void on_engine_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                              LoadFailurePages* self);
  static void on_network_changed(GNetworkMonitor* monitor, gboolean available,
                                 LoadFailurePages* self);
  static gboolean on_retry_due(gpointer self);

  // Where the error page's own loads stand: asked for, and begun.
  enum class PageLoad { None, Requested, Loading };

  WebKitWebView* view_;
  std::optional<std::string> template_;
  LoadRecovery recovery_;
  std::optional<ErrorPage> shown_;
  struct Loading {
    std::string url;  // as reported at its start
    bool committed = false;
  };
  std::optional<Loading> loading_;  // the load whose end is still to be reported
  PageLoad page_load_ = PageLoad::None;
  guint retry_source_ = 0;
  SignalConnections signals_;
};

}  // namespace shell::gtk
