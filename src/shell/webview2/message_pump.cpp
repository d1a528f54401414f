/*
 * Runs a nested message loop that tests `done` between messages, so a change made without a
 * message is noticed only after the next one.
 */
#include "shell/webview2/message_pump.h"

#include <windows.h>

namespace shell::webview2 {

bool pump_messages_until(const std::function<bool()>& done) {
  MSG message;
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageW has already taken WM_QUIT off the queue, so it is posted again with the same
      // exit code.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (got < 0) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

}  // namespace shell::webview2
