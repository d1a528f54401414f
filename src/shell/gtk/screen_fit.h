// Keeps a fixed-size window fitted to the work area of the monitor it is on
// (see shell/screens/window_fit.h): measures the work area and the frame,
// sizes the view and sets the engine's zoom, and keeps the zoom so, and moves
// the frame inside the work area when the fit changes. Done again when the window reaches another
// monitor, when the frame's size becomes known, and when a work area or the
// monitors change. Main thread only.
//
// On Wayland a client sees neither its position nor the work area: GDK gives
// the monitor's whole size there, so the window fits the monitor and the
// compositor places it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/signal_connections.h"
#include "shell/gtk/work_area_watch.h"
#include "shell/screens/window_fitter.h"

namespace shell::gtk {

class ScreenFit {
 public:
  // `window` holds `view`, whose page lays out at `layout`; both must
  // outlive this object. The window is realized and not resizable.
  ScreenFit(GtkWindow* window, WebKitWebView* view, PixelSize layout);
  ScreenFit(const ScreenFit&) = delete;
  ScreenFit& operator=(const ScreenFit&) = delete;
  ~ScreenFit();

 private:
  void refit(Placement placement);
  void hold_size(PixelSize client);
  void follow_monitor(GdkMonitor* monitor);
  FrameInsets frame_insets(GdkWindow* window) const;

  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, ScreenFit* self);
  static void on_work_area_changed(GObject* object, GParamSpec* property, ScreenFit* self);
  static void on_monitors_changed(GdkScreen* screen, ScreenFit* self);
  // The engine's zoom is the fit's: put back if anything else changes it.
  static void on_zoom_changed(WebKitWebView* view, GParamSpec* property, ScreenFit* self);

  GtkWindow* window_;
  WebKitWebView* view_;
  WindowFitter fitter_;
  GObjectPtr<GdkMonitor> monitor_;
  gulong work_area_handler_ = 0;
  WorkAreaWatch x11_work_area_;
  SignalConnections signals_;
};

}  // namespace shell::gtk
