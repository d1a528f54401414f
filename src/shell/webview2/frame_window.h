// The top-level window of a shell window: title, fixed logical size kept across
// monitors of any scale and fitted to the work area of a monitor that cannot
// hold it (see shell/screens/window_fit.h), icons, and close requests routed
// to the shell. Its client area is left to the view. Main thread only.
#pragma once

#include <windows.h>

#include <string>

#include "shell/base/result.h"
#include "shell/formats/image.h"
#include "shell/runtime/window.h"
#include "shell/screens/window_fitter.h"
#include "shell/webview2/native_icon.h"

namespace shell::webview2 {

// What the frame reports. Main thread.
class FrameEvents {
 public:
  virtual ~FrameEvents() = default;
  // True keeps the window open.
  virtual bool close_requested() = 0;
  // The client area has a new size, in physical pixels, or its view a new
  // zoom (see FrameWindow::zoom).
  virtual void client_resized(RECT client) = 0;
  // The window was minimized (false) or is on the screen again (true).
  virtual void shown(bool visible) = 0;
  // The window has the keyboard focus: at activation, and whenever it gets it back.
  virtual void focused() = 0;
  // The window moved on the screen.
  virtual void moved() = 0;
  // The window is being destroyed; nothing of it may be used afterwards.
  virtual void destroyed() = 0;
};

class FrameWindow {
 public:
  // Shows the window, titled and sized from `spec`, with `icon` until another
  // is set. `events` must outlive the window.
  static Result<std::unique_ptr<FrameWindow>> create(const WindowSpec& spec, const Image& icon,
                                                     FrameEvents& events);
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;
  ~FrameWindow();

  HWND hwnd() const { return hwnd_; }
  std::string title() const;
  // Text that is not UTF-8 leaves the title as it is.
  void set_title(const std::string& title);
  RECT client_rect() const;
  // The view's zoom that keeps the page's layout size in a fitted window; 1
  // where the window has its full size.
  double zoom() const { return fitter_.zoom(); }
  // `icon` has passed check_icon. Its sizes follow the window's DPI.
  void set_icon(const Image& icon);
  const Image& icon() const { return icon_; }
  // As the title-bar button does: the close request goes to FrameEvents.
  void close();
  // For a later start handed over to this program: of this thread's frames,
  // the one that was active last comes to the front, restored if minimized.
  static void bring_latest_to_front();

 private:
  FrameWindow(const WindowSpec& spec, FrameEvents& events);
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  // The outer size that gives the logical client size at `dpi`.
  SIZE outer_size(UINT dpi) const;
  // A fixed window's size on the work area of `monitor`, at `origin`, placed
  // as `placement` says. The view hears of it.
  void fit(HMONITOR monitor, UINT dpi, POINT origin, Placement placement);
  // Fitted again on the monitor it is on, and placed inside its work area.
  void refit();
  // Both icons built from icon_ for `dpi`.
  void apply_icon(UINT dpi);

  FrameEvents& events_;
  const LogicalSize inner_size_;
  const bool resizable_;
  const bool fits_screen_;  // fixed and not full screen: fitted to the work area
  const DWORD style_;
  HWND hwnd_ = nullptr;
  WindowFitter fitter_;
  Image icon_;  // kept to build the icons again when the DPI changes
  IconPtr big_icon_;
  IconPtr small_icon_;
};

}  // namespace shell::webview2
