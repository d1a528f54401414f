// Tells when the window manager changes the work area on X11, where GDK reads
// the work area from the root window's properties but tells no one when they
// change (a monitor's "workarea" notice does not come). Does nothing on other
// displays. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace shell::gtk {

class WorkAreaWatch {
 public:
  // `changed` runs from the main loop after each change. `screen` must
  // outlive the watch.
  WorkAreaWatch(GdkScreen* screen, std::function<void()> changed);
  WorkAreaWatch(const WorkAreaWatch&) = delete;
  WorkAreaWatch& operator=(const WorkAreaWatch&) = delete;
  ~WorkAreaWatch();

 private:
  static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent* event, gpointer data);
  static gboolean on_idle(gpointer data);

  std::function<void()> changed_;
  GdkWindow* root_ = nullptr;  // null where the display is not X11's
  unsigned long work_area_atom_ = 0;
  unsigned long gtk_work_areas_atom_ = 0;
  guint idle_ = 0;
};

}  // namespace shell::gtk
