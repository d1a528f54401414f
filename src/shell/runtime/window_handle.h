// The handle through which any thread reaches a shell window: each request is
// carried to the main loop, where the window lives.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "shell/base/dispatcher.h"
#include "shell/runtime/backend.h"
#include "shell/runtime/window.h"

namespace shell {

class WindowHandle final : public Window, public std::enable_shared_from_this<WindowHandle> {
 public:
  // `window` is only ever locked on the main thread, so the window is never
  // destroyed anywhere else.
  WindowHandle(std::string label, std::shared_ptr<Dispatcher> dispatcher,
               std::weak_ptr<NativeWindow> window);

  const std::string& label() const override { return label_; }
  Result<void> navigate(const Url& url) override;
  Result<void> set_icon(Image icon) override;
  Result<void> close() override;

  // Main thread, when the window has been destroyed.
  void mark_gone() { open_ = false; }

 private:
  Result<void> post(std::function<void(NativeWindow&)> request);

  const std::string label_;
  const std::shared_ptr<Dispatcher> dispatcher_;
  const std::weak_ptr<NativeWindow> window_;
  std::atomic<bool> open_ = true;
};

}  // namespace shell
