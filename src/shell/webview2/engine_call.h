// Waiting for the engine's asynchronous calls on the main thread, and the
// text of their failures.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "shell/base/result.h"
#include "shell/webview2/com_object.h"

namespace shell::webview2 {

// One asynchronous call, shared with its completion handler, which the
// engine may keep beyond the wait.
struct Completion {
  bool done = false;
  HRESULT result = E_PENDING;
};

// A call that hands over an engine object when it completes.
template <class Value>
struct CompletionWith : Completion {
  ComPtr<Value> value;
};

// The handler that records its call's completion, and what the call hands
// over if it is to be kept, into `completion`.
template <class Handler>
ComPtr<Handler> record_completion(const IID& iid, std::shared_ptr<Completion> completion) {
  return make_callback<Handler>(iid, [completion](HRESULT result, auto /*handed_over*/) {
    completion->result = result;
    completion->done = true;
    return S_OK;
  });
}

template <class Handler, class Value>
ComPtr<Handler> record_completion(const IID& iid,
                                  std::shared_ptr<CompletionWith<Value>> completion) {
  return make_callback<Handler>(iid, [completion](HRESULT result, Value* value) {
    completion->result = result;
    completion->value = ComPtr<Value>::hold(value);
    completion->done = true;
    return S_OK;
  });
}

// "0x80070002"
std::string hresult_text(HRESULT result);

// Serves the message loop until the call that returned `started` has
// completed; the error names `what` and the failure.
Result<void> wait_for(const char* what, HRESULT started, const Completion& completion);

}  // namespace shell::webview2
