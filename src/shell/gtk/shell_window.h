// A shell window: a GtkWindow whose whole client area is one web view, built
// from a WindowSpec. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/browsing/popup_rules.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/hung_page.h"
#include "shell/gtk/packaged_page_release.h"
#include "shell/gtk/page_loads.h"
#include "shell/gtk/screen_fit.h"
#include "shell/gtk/signal_connections.h"
#include "shell/gtk/view_keys.h"
#include "shell/gtk/view_labels.h"
#include "shell/gtk/web_context.h"
#include "shell/runtime/backend.h"

namespace shell::gtk {

class ShellWindow final : public NativeWindow {
 public:
  // Shows the window and starts loading `start_uri`. `context`, `labels` and
  // `observer` must outlive the window.
  ShellWindow(const WebContext& context, ViewLabels& labels, WindowSpec spec,
              const std::string& start_uri, WindowObserver& observer);
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;
  ~ShellWindow() override;

  std::string title() const override;
  void navigate(const std::string& uri) override;
  void set_icon(const Image& icon) override;
  void close() override;

  // The top-level window, owned by this object.
  GtkWidget* toplevel() const { return window_.get(); }
  // Its one web view, owned by this object.
  WebKitWebView* view() const { return WEBKIT_WEB_VIEW(view_.get()); }

 private:
  void init_signals();
  void realize_fixed_frame();

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, ShellWindow* self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action,
                              ShellWindow* self);
  static gboolean on_enter_fullscreen(WebKitWebView* view, ShellWindow* self);
  static gboolean on_delete_event(GtkWidget* window, GdkEvent* event, ShellWindow* self);
  static void on_destroy(GtkWidget* window, ShellWindow* self);

  WindowSpec spec_;
  WindowObserver& observer_;
  ViewLabels& labels_;
  GObjectPtr<WebKitUserContentManager> scripts_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<GtkWidget> view_;
  PageLoads page_loads_;
  PackagedPageRelease packaged_release_;
  ViewKeys keys_;
  HungPage hung_page_;
  std::unique_ptr<ScreenFit> fit_;  // a window of fixed size only
  NewWindowRequests new_windows_;
  // The address the shell last sent the view to, until its navigation starts.
  std::string sent_by_shell_;
  SignalConnections signals_;  // last, so it disconnects while the widgets are still held
};

}  // namespace shell::gtk
