/*
 * Creates and runs the native top-level window and turns its messages into FrameEvents calls. The
 * window's user data points to the FrameWindow, from WM_NCCREATE until WM_NCDESTROY or the
 * destructor clears it, and the static procedure uses it to reach handle(). Resizable windows get
 * their logical size scaled by DPI, full-screen ones cover the monitor, and fixed ones go through
 * the fitter, which also yields the view's zoom. Sizing and showing send messages at once, so the
 * events object must be ready before create() is called.
 */
#include "shell/webview2/frame_window.h"

#include <cwchar>
#include <iterator>
#include <utility>

#include "shell/base/callback_boundary.h"
#include "shell/os/windows/wide_text.h"

namespace shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"VanuShellWindow";
constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

// A full-screen or undecorated window is a bare popup, for which the resizable and maximizable
// settings add no style bits. The result also feeds the frame size calculations and the maximize
// check in handle().
DWORD style_for(const WindowSpec& spec) {
  if (spec.fullscreen || !spec.decorations) return WS_POPUP;
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  if (spec.resizable) style |= WS_THICKFRAME;
  if (spec.maximizable) style |= WS_MAXIMIZEBOX;
  return style;
}

bool register_class(WNDPROC procedure) {
  // Runs on the first call alone; later windows share the class and get the stored result, so a
  // first failure is final for the process.
  static const bool registered = [procedure] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // White until the view has painted, as an empty page is.
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
  }();
  return registered;
}

// Reads the thread's last error, so it belongs directly after the call that failed, before another
// Windows call can replace the code.
std::string last_error(const char* what) {
  return std::string(what) + " failed with Windows error " + std::to_string(GetLastError());
}

}  // namespace

FrameWindow::FrameWindow(const WindowSpec& spec, FrameEvents& events)
    : events_(events),
      inner_size_(spec.inner_size),
      resizable_(spec.resizable),
      fits_screen_(!spec.resizable && !spec.fullscreen),
      style_(style_for(spec)),
      fitter_({spec.inner_size.width, spec.inner_size.height}) {}

Result<std::unique_ptr<FrameWindow>> FrameWindow::create(const WindowSpec& spec, const Image& icon,
                                                         FrameEvents& events) {
  // Checked before anything is created, so a bad title leaves no window behind.
  const auto title = windows::to_wide(spec.title);
  if (!title) return Error{"the window title is not valid UTF-8"};
  if (!register_class(&FrameWindow::procedure))
    return Error{last_error("registering the window class")};
  std::unique_ptr<FrameWindow> frame(new FrameWindow(spec, events));
  // The procedure takes the window over on WM_NCCREATE, before any other message.
  const HWND hwnd = CreateWindowExW(0, kClassName, title->c_str(), frame->style_, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), frame.get());
  if (hwnd == nullptr) return Error{last_error("creating the window")};
  // Full screen means the monitor's whole rectangle, task bar included, rather than its work area.
  // The coordinates are used as they come, since a monitor beside the primary one need not start
  // at 0,0.
  if (spec.fullscreen) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (!frame->fits_screen_) {
    // A resizable window keeps the position the system chose; its size needs the DPI of the
    // monitor it landed on, which is known only once it exists.
    const SIZE outer = frame->outer_size(GetDpiForWindow(hwnd));
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    frame->refit();
  }
  frame->set_icon(icon);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);
  return frame;
}

// The pointer is cleared first, so the messages sent by DestroyWindow get default handling and no
// event is raised from a frame that is going away. After WM_NCDESTROY hwnd_ is null and nothing is
// left to do.
FrameWindow::~FrameWindow() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

// Scales the client size, then adds the frame for that DPI. At 144 DPI a logical 800 x 600 becomes
// a client area of 800 * 144 / 96 = 1200 by 900 pixels, and the borders and caption come on top. A
// DPI of 0 counts as 96.
SIZE FrameWindow::outer_size(UINT dpi) const {
  if (dpi == 0) dpi = kDefaultDpi;
  RECT rect{0, 0, MulDiv(inner_size_.width, static_cast<int>(dpi), kDefaultDpi),
            MulDiv(inner_size_.height, static_cast<int>(dpi), kDefaultDpi)};
  AdjustWindowRectExForDpi(&rect, style_, FALSE, 0, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void FrameWindow::fit(HMONITOR monitor, UINT dpi, POINT origin, Placement placement) {
  if (dpi == 0) dpi = kDefaultDpi;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // Without the work area there is nothing to fit to: the window keeps its size and the view hears
  // nothing.
  if (!GetMonitorInfoW(monitor, &info)) return;
  const RECT& work = info.rcWork;
  // What the frame adds around a client area at this DPI.
  RECT insets{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&insets, style_, FALSE, 0, dpi);
  // Growing an empty rectangle leaves left and top negative, hence the sign change: {-8, -31, 8,
  // 8} becomes insets of 8, 31, 8 and 8. The scale is 1.5 at 144 DPI.
  const FitSteps steps =
      fitter_.refit({{work.left, work.top, work.right - work.left, work.bottom - work.top},
                     {-insets.left, -insets.top, insets.right, insets.bottom},
                     static_cast<double>(dpi) / kDefaultDpi,
                     {origin.x, origin.y}},
                    placement);
  const PixelRect& outer = steps.frame;
  SetWindowPos(hwnd_, nullptr, outer.x, outer.y, outer.width, outer.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // A new zoom at the same size sends no WM_SIZE.
  events_.client_resized(client_rect());
}

// Starts from the window's present top-left corner. The nearest monitor is taken, so a window
// whose monitor was unplugged still finds one.
void FrameWindow::refit() {
  RECT window{};
  GetWindowRect(hwnd_, &window);
  fit(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), GetDpiForWindow(hwnd_),
      {window.left, window.top}, Placement::Inside);
}

// The extra character makes room for the terminating null, and the resize cuts the text to what
// was really copied: a title of 4 characters gets a buffer of 5 and ends at 4. Text that cannot be
// converted gives an empty title.
std::string FrameWindow::title() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
  return windows::to_utf8(text).value_or(std::string());
}

void FrameWindow::set_title(const std::string& title) {
  if (const auto wide = windows::to_wide(title)) SetWindowTextW(hwnd_, wide->c_str());
}

RECT FrameWindow::client_rect() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return client;
}

void FrameWindow::set_icon(const Image& icon) {
  icon_ = icon;
  apply_icon(GetDpiForWindow(hwnd_));
}

void FrameWindow::apply_icon(UINT dpi) {
  // The window keeps using the old icons until the new ones are in place.
  IconPtr big = make_icon(icon_, window_icon_size(WindowIconKind::Big, dpi));
  IconPtr small = make_icon(icon_, window_icon_size(WindowIconKind::Small, dpi));
  // An icon that could not be built is skipped, and the earlier one stays set and held.
  if (big) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
  if (small) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  if (big) big_icon_ = std::move(big);
  if (small) small_icon_ = std::move(small);
}

// Posted rather than sent: the call returns at once, and close_requested() runs later from the
// message loop.
void FrameWindow::close() {
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void FrameWindow::bring_latest_to_front() {
  // The thread's windows come in their order on the screen, the top one first.
  HWND latest = nullptr;
  // Sees only windows of the calling thread, so it must run on the thread that owns the frames.
  // Other classes and hidden windows are passed over; returning FALSE stops at the first match,
  // the topmost frame.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM found) -> BOOL {
        wchar_t name[std::size(kClassName)] = {};
        GetClassNameW(hwnd, name, static_cast<int>(std::size(name)));
        if (std::wcscmp(name, kClassName) != 0 || !IsWindowVisible(hwnd)) return TRUE;
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&latest));
  if (latest == nullptr) return;
  if (IsIconic(latest)) ShowWindow(latest, SW_RESTORE);
  SetForegroundWindow(latest);
}

LRESULT CALLBACK FrameWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return at_callback_boundary("the window procedure", [&]() -> LRESULT {
    if (message == WM_NCCREATE) {
      auto* frame =
          static_cast<FrameWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      frame->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
    }
    // Null before WM_NCCREATE has stored the frame and after it was cleared; such messages get
    // default handling.
    auto* frame = reinterpret_cast<FrameWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return frame != nullptr ? frame->handle(message, wparam, lparam)
                            : DefWindowProcW(hwnd, message, wparam, lparam);
  });
}

LRESULT FrameWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // DestroyWindow sends WM_DESTROY and WM_NCDESTROY through this method before it returns.
      // Returning 0 keeps the default handling from closing a window that close_requested() wants
      // open.
      if (!events_.close_requested()) DestroyWindow(hwnd_);
      return 0;
    case WM_SIZE:
      // A minimized window's view is hidden, so that the engine can save its work.
      events_.shown(wparam != SIZE_MINIMIZED);
      // A minimized window has no useful client size, so the view keeps its last one until the
      // window is restored.
      if (wparam != SIZE_MINIMIZED) events_.client_resized(client_rect());
      return 0;
    case WM_SETFOCUS:
      // Also at every activation: the default handling of WM_ACTIVATE gives
      // the focus to the frame, which hands it on to the view.
      events_.focused();
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      // WM_WINDOWPOSCHANGED's default handling sends WM_MOVE.
      events_.moved();
      break;
    case WM_DPICHANGED: {
      // Same logical size on the new monitor, where the system suggests, or
      // as much as its work area holds. Not moved inside it: the user may
      // be dragging the window there.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // The high word of wparam is the new DPI. A resizable window takes the suggested size, which
      // preserves what the user dragged it to.
      if (!fits_screen_) {
        const SIZE outer = resizable_ ? SIZE{suggested->right - suggested->left,
                                             suggested->bottom - suggested->top}
                                      : outer_size(HIWORD(wparam));
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, outer.cx, outer.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        fit(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST), HIWORD(wparam),
            {suggested->left, suggested->top}, Placement::Keep);
      }
      apply_icon(HIWORD(wparam));
      return 0;
    }
    case WM_EXITSIZEMOVE:
    case WM_DISPLAYCHANGE:
      // Dropped on another monitor, or the monitors changed.
      if (fits_screen_) refit();
      break;
    case WM_SETTINGCHANGE:
      // A task bar moved or resized.
      if (wparam == SPI_SETWORKAREA && fits_screen_) refit();
      break;
    case WM_SYSCOMMAND:
      // A window without a maximize box cannot be maximized by any road.
      if ((wparam & 0xFFF0) == SC_MAXIMIZE && (style_ & WS_MAXIMIZEBOX) == 0) return 0;
      break;
    case WM_DESTROY:
      events_.destroyed();
      return 0;
    case WM_NCDESTROY: {
      // The last message of the window. Clearing hwnd_ keeps the destructor from destroying it a
      // second time, and the local copy is still needed for the default handling.
      const HWND hwnd = std::exchange(hwnd_, nullptr);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace shell::webview2
