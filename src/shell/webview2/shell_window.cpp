#include "shell/webview2/shell_window.h"

namespace shell::webview2 {

Result<std::unique_ptr<ShellWindow>> ShellWindow::create(const WindowSpec& spec,
                                                         const std::string& url,
                                                         const Image& default_icon, Engine* engine,
                                                         ResourceServices services,
                                                         WindowObserver& observer) {
  std::unique_ptr<ShellWindow> window(new ShellWindow(spec.label, observer));
  auto frame = FrameWindow::create(spec, default_icon, *window);
  if (!frame) return frame.error();
  window->frame_ = std::move(frame).value();
  if (engine != nullptr) {
    auto popups = PopupWindows::create(*engine, spec, services, *window->frame_);
    if (!popups) return popups.error();
    window->popups_ = std::move(popups).value();
    auto view = EngineView::create(*engine, window->frame_->hwnd(), spec, url, std::move(services),
                                   *window->popups_);
    if (!view) return view.error();
    window->view_ = std::move(view).value();
    // The frame took the focus before its view existed.
    if (GetFocus() == window->frame_->hwnd()) window->view_->focus();
  }
  return window;
}

void ShellWindow::navigate(const std::string& url) {
  if (view_) view_->navigate(url);
}

void ShellWindow::client_resized(RECT client) {
  if (view_) view_->resize(client);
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
  view_.reset();
  // The pop-ups go with the window whose pages opened them.
  popups_.reset();
  observer_.destroyed(label_);
}

}  // namespace shell::webview2
