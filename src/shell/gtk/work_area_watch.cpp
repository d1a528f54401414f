/*
 * Filters the X11 root window's events for changes of two work-area properties and reports them
 * through an idle callback. The filter only schedules; on_idle then runs the owner's function. The
 * idle source's id links the two: while it is nonzero, further changes join the pending report.
 */
#include "shell/gtk/work_area_watch.h"

#include <gdk/gdkx.h>

#include <utility>

#include "shell/base/callback_boundary.h"

namespace shell::gtk {

WorkAreaWatch::WorkAreaWatch(GdkScreen* screen, std::function<void()> changed)
    : changed_(std::move(changed)) {
  GdkDisplay* display = gdk_screen_get_display(screen);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  work_area_atom_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WORKAREA");
  // Where a window manager that knows of several monitors keeps each one's.
  gtk_work_areas_atom_ = gdk_x11_get_xatom_by_name_for_display(
      display,
      ("_GTK_WORKAREAS_D" + std::to_string(gdk_x11_screen_get_current_desktop(screen))).c_str());
  root_ = gdk_screen_get_root_window(screen);
  // Setting events replaces the whole mask, so the bits already selected are kept.
  gdk_window_set_events(
      root_, static_cast<GdkEventMask>(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, &WorkAreaWatch::on_root_event, this);
}

WorkAreaWatch::~WorkAreaWatch() {
  // The filter and the idle source both hold a raw pointer to this object, so neither may remain
  // after it.
  if (root_ != nullptr) gdk_window_remove_filter(root_, &WorkAreaWatch::on_root_event, this);
  if (idle_ != 0) g_source_remove(idle_);
}

// Filters see the event before GDK does: the change is acted on once GDK has
// had it too.
GdkFilterReturn WorkAreaWatch::on_root_event(GdkXEvent* native, GdkEvent* /*event*/,
                                             gpointer data) {
  auto* self = static_cast<WorkAreaWatch*>(data);
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type == PropertyNotify &&
      (event->xproperty.atom == self->work_area_atom_ ||
       event->xproperty.atom == self->gtk_work_areas_atom_) &&
      self->idle_ == 0) {
    self->idle_ = g_idle_add(&WorkAreaWatch::on_idle, self);
  }
  return GDK_FILTER_CONTINUE;
}

gboolean WorkAreaWatch::on_idle(gpointer data) {
  auto* self = static_cast<WorkAreaWatch*>(data);
  // Cleared before the callback, so that a change seen while it runs schedules another report.
  self->idle_ = 0;
  at_callback_boundary("the work area's change", [&] { self->changed_(); });
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
