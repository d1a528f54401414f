// A shell window on Win32: a fixed frame whose whole client area is one
// engine view. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "shell/runtime/backend.h"
#include "shell/webview2/engine_view.h"
#include "shell/webview2/frame_window.h"
#include "shell/webview2/popup_window.h"

namespace shell::webview2 {

class ShellWindow final : public NativeWindow, private FrameEvents {
 public:
  // Builds the frame and, with an `engine`, its view, which begins to load
  // `url`. Without one the frame stays empty: for tests of the frame alone.
  // `engine` and `observer` must outlive the window.
  static Result<std::unique_ptr<ShellWindow>> create(const WindowSpec& spec, const std::string& url,
                                                     const Image& default_icon, Engine* engine,
                                                     ResourceServices services,
                                                     WindowObserver& observer);

  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;
  ~ShellWindow() override;

  std::string title() const override { return frame_->title(); }
  void navigate(const std::string& url) override;
  void set_icon(const Image& icon) override { frame_->set_icon(icon); }
  void close() override { frame_->close(); }

 private:
  ShellWindow(const WindowSpec& spec, Engine* engine, ResourceServices services,
              WindowObserver& observer)
      : label_(spec.label),
        observer_(observer),
        engine_(engine),
        spec_(spec),
        services_(std::move(services)) {}

  // A view (and pop-ups) of the engine's, loading `url`, in place of any
  // before it, placed and focused as the frame is.
  Result<void> attach_view(const std::string& url);
  void browser_ended(const std::string& address);

  bool close_requested() override { return observer_.close_requested(label_); }
  void client_resized(RECT client) override;
  void shown(bool visible) override;
  void focused() override;
  void moved() override;
  void destroyed() override;

  const std::string label_;
  WindowObserver& observer_;
  Engine* const engine_;
  const WindowSpec spec_;
  const ResourceServices services_;
  std::string start_url_;  // shown again if a lost view cannot tell its own
  std::unique_ptr<FrameWindow> frame_;
  std::unique_ptr<PopupWindows> popups_;  // before the view, which opens them
  std::unique_ptr<EngineView> view_;
  unsigned view_generation_ = 0;  // the engine's environment the view was made in
};

}  // namespace shell::webview2
