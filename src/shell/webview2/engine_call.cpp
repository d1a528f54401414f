/*
 * Turns an asynchronous engine call into a blocking one by pumping messages until its handler sets
 * done, and words its failures.
 */
#include "shell/webview2/engine_call.h"

#include <cstdio>

#include "shell/webview2/message_pump.h"

namespace shell::webview2 {

std::string hresult_text(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

Result<void> wait_for(const char* what, HRESULT started, const Completion& completion) {
  // A call that failed to start may never run its handler, so waiting for done might not end.
  if (FAILED(started)) return Error{std::string(what) + " failed: " + hresult_text(started)};
  if (!pump_messages_until([&] { return completion.done; })) {
    return Error{std::string(what) + " was cut short: the event loop ended"};
  }
  if (FAILED(completion.result)) {
    return Error{std::string(what) + " failed: " + hresult_text(completion.result)};
  }
  return {};
}

}  // namespace shell::webview2
