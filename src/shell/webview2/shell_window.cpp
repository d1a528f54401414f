#include "shell/webview2/shell_window.h"

namespace shell::webview2 {

Result<std::unique_ptr<ShellWindow>> ShellWindow::create(const WindowSpec& spec,
                                                         const std::string& url,
                                                         const Image& default_icon, Engine* engine,
                                                         ResourceServices services,
                                                         WindowObserver& observer) {
  std::unique_ptr<ShellWindow> window(new ShellWindow(spec, engine, std::move(services), observer));
  window->start_url_ = url;
  auto frame = FrameWindow::create(spec, default_icon, *window);
  if (!frame) return frame.error();
  window->frame_ = std::move(frame).value();
  if (engine != nullptr) {
    if (auto attached = window->attach_view(url); !attached) return attached.error();
  }
  return window;
}

ShellWindow::~ShellWindow() {
  if (engine_ != nullptr) engine_->forget(this);
}

Result<void> ShellWindow::attach_view(const std::string& url) {
  view_.reset();
  popups_.reset();
  auto popups = PopupWindows::create(*engine_, spec_, services_, *frame_);
  if (!popups) return popups.error();
  popups_ = std::move(popups).value();
  // Taken before the view is made: making it serves the loop, where a restart may run.
  view_generation_ = engine_->generation();
  auto view = EngineView::create(
      *engine_, frame_->hwnd(), spec_, url, services_, *popups_,
      [this](const std::string& address) { browser_ended(address); }, frame_->zoom());
  if (!view) return view.error();
  view_ = std::move(view).value();
  const HWND frame = frame_->hwnd();
  if (IsIconic(frame)) view_->set_visible(false);
  // The frame took the focus before its view existed, or had it in the view
  // that is gone.
  if (GetFocus() == frame || GetActiveWindow() == frame) view_->focus();
  return {};
}

// The pop-ups go with the views of the ended process.
void ShellWindow::browser_ended(const std::string& address) {
  popups_->browser_ended();
  const std::string url = address.empty() ? start_url_ : address;
  engine_->browser_ended(this, view_generation_, [this, url] { return attach_view(url); });
}

void ShellWindow::navigate(const std::string& url) {
  if (view_) view_->navigate(url);
}

void ShellWindow::client_resized(RECT client) {
  if (view_) view_->resize(client, frame_->zoom());
}

void ShellWindow::shown(bool visible) {
  if (view_) view_->set_visible(visible);
}

void ShellWindow::focused() {
  if (view_) view_->focus();
}

void ShellWindow::moved() {
  if (view_) view_->parent_moved();
}

void ShellWindow::destroyed() {
  if (engine_ != nullptr) engine_->forget(this);
  view_.reset();
  // The pop-ups go with the window whose pages opened them.
  popups_.reset();
  observer_.destroyed(label_);
}

}  // namespace shell::webview2
