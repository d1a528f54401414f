// The handlers of one engine event, by registration token.
#pragma once

#include <WebView2.h>

#include <typeinfo>
#include <utility>
#include <vector>

#include "counted.h"
#include "record.h"
#include "reentrancy.h"

namespace standin {

template <class Handler>
class EventSource {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = ++last_token_;
    handlers_.emplace_back(token->value, Ref<Handler>::hold(handler));
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token.value; });
    return S_OK;
  }
  // Each handler in the order added; a handler may add or remove others.
  template <class... Args>
  void raise(Args... args) {
    // The handler's type names the event in the reentrancy record.
    const char* name = typeid(Handler).name();
    check_dispatch(name);
    const auto handlers = handlers_;
    for (const auto& [token, handler] : handlers) {
      const HandlerScope scope(name);
      if (FAILED(handler->Invoke(args...))) note("failed_handlers", token);
    }
  }
  void clear() { handlers_.clear(); }
  std::size_t size() const { return handlers_.size(); }

 private:
  std::vector<std::pair<INT64, Ref<Handler>>> handlers_;
  INT64 last_token_ = 0;
};

}  // namespace standin
