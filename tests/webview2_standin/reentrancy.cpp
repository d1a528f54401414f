#include "reentrancy.h"

#include "record.h"

namespace standin {
namespace {

// The innermost handler on the UI thread's stack, if any.
const char* running = nullptr;

}  // namespace

HandlerScope::HandlerScope(const char* event) : outer_(running) {
  running = event;
}

HandlerScope::~HandlerScope() {
  running = outer_;
}

void check_dispatch(const char* what) {
  if (running != nullptr) {
    note("reentrant_dispatch", {{"dispatched", what}, {"inside", running}});
  }
}

}  // namespace standin
