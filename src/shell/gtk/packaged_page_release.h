// The packaged pages are shown before the site and not again. What they
// loaded, above all the splash's full-size picture in its decoded form, stays
// in the engine's memory cache after the view has left them: a few MiB held
// for the whole run. When a view finishes its first remote page after a
// packaged one, the context's memory cache is emptied once. The remote page's
// own resources stay alive with its document and in the disk cache.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/signal_connections.h"

namespace shell::gtk {

class PackagedPageRelease {
 public:
  // `view` must outlive this object.
  explicit PackagedPageRelease(WebKitWebView* view);
  PackagedPageRelease(const PackagedPageRelease&) = delete;
  PackagedPageRelease& operator=(const PackagedPageRelease&) = delete;

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event,
                              PackagedPageRelease* self);

  bool left_behind_ = false;  // a packaged page was committed since the last release
  SignalConnections signals_;
};

}  // namespace shell::gtk
