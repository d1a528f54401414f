// The engine's rule against reentrancy: "Such reentrancy isn't supported in
// WebView2 and would leave the event handler in the stack indefinitely." A
// handler of the backend's that runs a message loop of its own (a modal box,
// a wait) lets the engine dispatch again while it is still on the stack; the
// stand-in notes every such dispatch under "reentrant_dispatch".
#pragma once

namespace standin {

// While one lives, a handler of the backend's is on the stack.
class HandlerScope {
 public:
  explicit HandlerScope(const char* event);
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  const char* outer_;
};

// The stand-in is about to dispatch `what`: noted if a handler is on the stack.
void check_dispatch(const char* what);

}  // namespace standin
