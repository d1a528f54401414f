#include "shell/gtk/engine_popup.h"

#include "shell/gtk/callback_boundary.h"
#include "shell/gtk/file_drop_guard.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;

void on_popup_close(WebKitWebView* /*view*/, GtkWidget* window) {
  at_callback_boundary("a pop-up window", [&] { gtk_widget_destroy(window); });
}

}  // namespace

// WebKitGTK runs the opener's user scripts in every view it relates to the
// opener, whatever content manager that view was given: a view returned from
// "create" would run the program's scripts. So the pop-up is a view of its own
// in the same context (same cookies and storage) that loads the request, and
// the page that asked for it gets no handle to it.
void open_engine_popup(const WebContext& context, WebKitURIRequest* request) {
  const GObjectPtr<WebKitUserContentManager> no_scripts(webkit_user_content_manager_new());
  GtkWidget* view = context.new_view(no_scripts.get());
  // GTK owns a top-level window until it is destroyed; the window owns the view.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_object_bind_property(view, "title", window, "title", G_BINDING_DEFAULT);
  g_signal_connect(view, "close", G_CALLBACK(on_popup_close), window);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_file_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_file_drop), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_request(WEBKIT_WEB_VIEW(view), request);
}

}  // namespace shell::gtk
