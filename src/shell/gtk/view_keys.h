// The browser keys and buttons of a shell window's view (see
// shell/browsing/browser_keys.h): reload, the history steps, the find bar and
// printing. Keys count only when the page left them unhandled: the engine
// hands such a key on to the view's parents, where it is read here. The
// mouse's back and forward buttons reach the page too. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/browsing/browser_keys.h"
#include "shell/gtk/find_bar.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/signal_connections.h"

namespace shell::gtk {

class ViewKeys {
 public:
  // `view` must outlive this object; it is put into widget().
  explicit ViewKeys(WebKitWebView* view);
  ViewKeys(const ViewKeys&) = delete;
  ViewKeys& operator=(const ViewKeys&) = delete;

  // What the window holds: the view, with the find bar over it.
  GtkWidget* widget() const { return overlay_.get(); }

 private:
  void act(BrowserAction action);

  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, ViewKeys* self);
  static gboolean on_button_release(GtkWidget* view, GdkEventButton* event, ViewKeys* self);

  WebKitWebView* view_;
  GObjectPtr<GtkWidget> overlay_;
  FindBar find_bar_;
  SignalConnections signals_;  // last, so it disconnects while the widgets are still held
};

}  // namespace shell::gtk
