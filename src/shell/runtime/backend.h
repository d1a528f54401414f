// What a platform backend gives the shell core: native windows with their
// browser views, a way onto the main loop, message boxes, and the loop itself.
// Each backend library defines create_backend(); the entry point hands it to
// the builder, and the core owns the result.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "shell/base/message_dialogs.h"
#include "shell/base/result.h"
#include "shell/bridge/bridge_request.h"
#include "shell/runtime/context.h"
#include "shell/runtime/dialog_answer.h"
#include "shell/runtime/window.h"

namespace shell {

// Where a native window reports its close requests and its end. Main thread.
class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  // True keeps the window open.
  virtual bool close_requested(const std::string& label) = 0;
  // The native window is gone; its object may be released after this returns.
  virtual void destroyed(const std::string& label) = 0;
};

// One native window whose whole client area is one browser view. Main thread only.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual std::string title() const = 0;
  virtual void navigate(const std::string& url) = 0;
  // `icon` has passed check_icon.
  virtual void set_icon(const Image& icon) = 0;
  // Raises a close request as the title-bar button does.
  virtual void close() = 0;
};

// What the core answers for its backend. Main thread.
class BackendHost {
 public:
  virtual ~BackendHost() = default;
  // Answers one request of the page bridge's scheme through `sink`, once.
  virtual void answer_bridge(BridgeRequest request, BridgeSink sink) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Main thread. The window is on the screen when this returns, and its view
  // has begun to load `url`. `observer` outlives the window.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                              const std::string& url,
                                                              WindowObserver& observer) = 0;

  // Any thread. Runs `task` on the main loop soon, never inline. A task that
  // cannot be delivered any more is destroyed unrun.
  virtual void post(std::function<void()> task) = 0;

  // Main thread. Puts a message box up without blocking the loop, with no
  // parent window; `answer` is given on the main thread, false if the box
  // goes away unanswered or cannot be shown.
  virtual void show_dialog(const MessageDialog& dialog, DialogAnswer answer) = 0;

  // Main thread. Runs the loop until quit() is called from inside it.
  virtual void run() = 0;
  virtual void quit() = 0;
};

// A start that found the program already running for the same user and
// handed itself over to it: the running instance answers for it (it brings its
// window to the front), and this process has nothing left to do.
struct HandedOver {};

using BackendStart = std::variant<std::unique_ptr<Backend>, HandedOver>;

// Starts the platform for `context` (display, engine, packaged assets, the
// bridge's endpoint, the default window icon). `host` outlives the backend.
// Fails when the platform cannot start, for instance without a display.
Result<BackendStart> create_backend(Context context, BackendHost& host);

using BackendFactory = Result<BackendStart> (*)(Context context, BackendHost& host);

}  // namespace shell
