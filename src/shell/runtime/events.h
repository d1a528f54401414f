// Events of the application's loop, as the application-event hook sees them.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <variant>

namespace shell {

// Carried by a close request: signalling it keeps the window open. Dropping it
// unsignalled lets the close go ahead.
class PreventClose {
 public:
  explicit PreventClose(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  void prevent_close() { flag_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

struct CloseRequested {
  PreventClose api;
};
struct Destroyed {};

struct WindowEvent {
  std::string label;
  std::variant<CloseRequested, Destroyed> event;
};

struct Ready {};
// The last window has closed; the loop is about to end.
struct ExitRequested {};
struct Exit {};

using RunEvent = std::variant<Ready, WindowEvent, ExitRequested, Exit>;

}  // namespace shell
