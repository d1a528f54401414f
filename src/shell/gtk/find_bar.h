// The find bar of a shell window: a small bar over the top right-hand corner
// of the view (the view keeps the whole client area) with the text to find,
// the count ("1/5"), previous, next and close. The engine's own find
// controller searches, case-insensitive and wrapping around. Enter shows the
// next match, Shift+Enter the previous one; Escape closes the bar and gives
// the focus back to the page. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/browsing/find_session.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/signal_connections.h"

namespace shell::gtk {

class FindBar {
 public:
  // `view` must outlive the bar.
  explicit FindBar(WebKitWebView* view);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The bar, to be laid over the view; hidden until open().
  GtkWidget* widget() const { return bar_.get(); }

  // Shows the bar with the focus in its text, all of it selected.
  void open();

 private:
  void close();
  void carry_out(const FindSteps& steps);

  static void on_text_changed(GtkEditable* entry, FindBar* self);
  static gboolean on_entry_key(GtkWidget* entry, GdkEventKey* event, FindBar* self);
  static void on_previous(GtkButton* button, FindBar* self);
  static void on_next(GtkButton* button, FindBar* self);
  static void on_close(GtkButton* button, FindBar* self);
  static void on_found(WebKitFindController* finder, guint count, FindBar* self);
  static void on_not_found(WebKitFindController* finder, FindBar* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, FindBar* self);

  WebKitWebView* view_;
  GObjectPtr<WebKitFindController> finder_;
  FindSession session_;
  GObjectPtr<GtkWidget> bar_;
  GObjectPtr<GtkWidget> entry_;
  GObjectPtr<GtkWidget> count_;
  GObjectPtr<GtkWidget> previous_;
  GObjectPtr<GtkWidget> next_;
  GObjectPtr<GtkWidget> close_;
  SignalConnections signals_;  // last, so it disconnects while the widgets are still held
};

}  // namespace shell::gtk
