#include "shell/gtk/file_drop_guard.h"

namespace shell::gtk {
namespace {

// Desktop file managers offer dropped files as a URI list.
bool carries_desktop_files(GdkDragContext* drag) {
  if (gtk_drag_get_source_widget(drag) != nullptr) {
    return false;
  }
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* target = gdk_drag_context_list_targets(drag); target != nullptr;
       target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) {
      return true;
    }
  }
  return false;
}

}  // namespace

gboolean on_file_drag_motion(GtkWidget* /*view*/, GdkDragContext* drag, gint /*x*/, gint /*y*/,
                             guint time, gpointer /*unused*/) {
  if (!carries_desktop_files(drag)) {
    return FALSE;
  }
  gdk_drag_status(drag, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean on_file_drop(GtkWidget* /*view*/, GdkDragContext* drag, gint /*x*/, gint /*y*/, guint time,
                      gpointer /*unused*/) {
  if (!carries_desktop_files(drag)) {
    return FALSE;
  }
  gtk_drag_finish(drag, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace shell::gtk
