/*
 * Turns window calls from any thread into tasks on the main loop. Success means the request was
 * queued, not that the window carried it out.
 */
#include "shell/runtime/window_handle.h"

namespace shell {

WindowHandle::WindowHandle(std::string label, std::shared_ptr<Dispatcher> dispatcher,
                           std::weak_ptr<NativeWindow> window)
    : label_(std::move(label)), dispatcher_(std::move(dispatcher)), window_(std::move(window)) {}

Result<void> WindowHandle::navigate(const Url& url) {
  return post([uri = url.str()](NativeWindow& window) { window.navigate(uri); });
}

Result<void> WindowHandle::set_icon(Image icon) {
  // Checked before queuing, since an error found inside the task could no longer reach the caller.
  if (auto checked = check_icon(icon); !checked) {
    return checked;
  }
  return post([icon = std::move(icon)](NativeWindow& window) { window.set_icon(icon); });
}

Result<void> WindowHandle::close() {
  return post([](NativeWindow& window) { window.close(); });
}

Result<void> WindowHandle::post(std::function<void(NativeWindow&)> request) {
  if (!dispatcher_->running()) {
    return Error{"event loop is not running"};
  }
  if (!open_) {
    return Error{"window not found"};
  }
  // The window may go while the request waits in the queue; then it is dropped.
  return dispatcher_->dispatch([self = shared_from_this(), request = std::move(request)] {
    // The locked pointer keeps the window alive until the request returns; `open_` is read again
    // because it may have changed since queuing.
    const std::shared_ptr<NativeWindow> target = self->window_.lock();
    if (self->open_ && target) {
      request(*target);
    }
  });
}

}  // namespace shell
