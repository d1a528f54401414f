#include "shell/gtk/screen_fit.h"

#include "shell/base/callback_boundary.h"

namespace shell::gtk {

ScreenFit::ScreenFit(GtkWindow* window, WebKitWebView* view, PixelSize layout)
    : window_(window),
      view_(view),
      fitter_(layout),
      x11_work_area_(gtk_window_get_screen(window), [this] { refit(Placement::Inside); }) {
  signals_.connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  signals_.connect(gtk_window_get_screen(window_), "monitors-changed",
                   G_CALLBACK(on_monitors_changed), this);
  signals_.connect(view_, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
  refit(Placement::WhenRefitted);
}

ScreenFit::~ScreenFit() {
  follow_monitor(nullptr);
}

void ScreenFit::follow_monitor(GdkMonitor* monitor) {
  if (monitor_.get() == monitor) return;
  if (work_area_handler_ != 0) g_signal_handler_disconnect(monitor_.get(), work_area_handler_);
  work_area_handler_ = 0;
  monitor_.reset(monitor != nullptr ? GDK_MONITOR(g_object_ref(monitor)) : nullptr);
  if (monitor_) {
    work_area_handler_ = g_signal_connect(monitor_.get(), "notify::workarea",
                                          G_CALLBACK(on_work_area_changed), this);
  }
}

// Zero until the window manager has framed the window; the configure event
// that follows its framing brings the real figures.
FrameInsets ScreenFit::frame_insets(GdkWindow* window) const {
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) return {};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(window, &frame);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(window, &x, &y);
  // The server's size, as the frame's is: GDK's own lags behind while the
  // window manager resizes the window.
  int width = 0;
  int height = 0;
  gdk_window_get_geometry(window, nullptr, nullptr, &width, &height);
  return {x - frame.x, y - frame.y, frame.x + frame.width - x - width,
          frame.y + frame.height - y - height};
}

// A window that is not resizable takes its natural size, and the engine's view
// goes on asking for the size it had before a smaller fit: hints of the fit's
// size hold the window to the fit, also when it shrinks.
void ScreenFit::hold_size(PixelSize client) {
  GdkGeometry size{};
  size.min_width = size.max_width = client.width;
  size.min_height = size.max_height = client.height;
  gtk_window_set_geometry_hints(window_, nullptr, &size,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void ScreenFit::refit(Placement placement) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
  if (monitor == nullptr) return;
  follow_monitor(monitor);
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(window, &frame);
  // GDK's pixels are logical already: its scale lies beneath them.
  const FitSteps steps = fitter_.refit(
      {{area.x, area.y, area.width, area.height}, frame_insets(window), 1.0, {frame.x, frame.y}},
      placement);
  if (steps.fit_changed) {
    webkit_web_view_set_zoom_level(view_, steps.fit.zoom);
    hold_size(steps.fit.client);
  }
  // The window manager places a window it has not framed yet.
  if (steps.moved && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    gtk_window_move(window_, steps.frame.x, steps.frame.y);
  }
}

gboolean ScreenFit::on_configure(GtkWidget* /*widget*/, GdkEventConfigure* /*event*/,
                                 ScreenFit* self) {
  at_callback_boundary("the window's fit", [&] { self->refit(Placement::WhenRefitted); });
  return FALSE;
}

void ScreenFit::on_work_area_changed(GObject* /*object*/, GParamSpec* /*property*/,
                                     ScreenFit* self) {
  at_callback_boundary("the window's fit", [&] { self->refit(Placement::Inside); });
}

void ScreenFit::on_monitors_changed(GdkScreen* /*screen*/, ScreenFit* self) {
  at_callback_boundary("the window's fit", [&] { self->refit(Placement::Inside); });
}

void ScreenFit::on_zoom_changed(WebKitWebView* view, GParamSpec* /*property*/, ScreenFit* self) {
  at_callback_boundary("the window's fit", [&] {
    const auto back = zoom_to_restore(self->fitter_.zoom(), webkit_web_view_get_zoom_level(view));
    if (back) webkit_web_view_set_zoom_level(view, *back);
  });
}

}  // namespace shell::gtk
