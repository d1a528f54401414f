// Files dragged from the desktop onto a view are taken by the shell and never
// reach the page: without this the page would receive them, or the engine
// would open a dropped file in place of the page.
#pragma once

#include <gtk/gtk.h>

namespace shell::gtk {

// Handlers for a view's "drag-motion" and "drag-drop" signals; connect them
// with no data. Drags that carry no files, or that start inside the program,
// go on to the page.
gboolean on_file_drag_motion(GtkWidget* view, GdkDragContext* drag, gint x, gint y, guint time,
                             gpointer unused);
gboolean on_file_drop(GtkWidget* view, GdkDragContext* drag, gint x, gint y, guint time,
                      gpointer unused);

}  // namespace shell::gtk
