#include "shell/gtk/engine_popup.h"

#include "shell/base/callback_boundary.h"
#include "shell/browsing/popup_rules.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/file_drop_guard.h"
#include "shell/gtk/site_permission_prompt.h"

namespace shell::gtk {
namespace {

void on_popup_ready_to_show(WebKitWebView* /*view*/, GtkWidget* window) {
  at_callback_boundary("a pop-up window", [&] { gtk_widget_show_all(window); });
}

void on_popup_close(WebKitWebView* /*view*/, GtkWidget* window) {
  at_callback_boundary("a pop-up window", [&] { gtk_widget_destroy(window); });
}

}  // namespace

GtkWidget* new_engine_popup(WebKitWebView* opener) {
  // Accepted: a related view runs the opener's scripts, the program's too.
  GtkWidget* view = webkit_web_view_new_with_related_view(opener);
  // GTK owns a top-level window until it is destroyed; the window owns the
  // view, and the handlers go with them.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kDefaultPopupSize.width,
                              kDefaultPopupSize.height);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_object_bind_property(view, "title", window, "title", G_BINDING_DEFAULT);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_popup_ready_to_show), window);
  g_signal_connect(view, "close", G_CALLBACK(on_popup_close), window);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_file_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_file_drop), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_unshowable_response), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  return view;
}

}  // namespace shell::gtk
