/*
 * Counts the deferrals taken from a gate and posts the continuation to the UI thread once the
 * count is zero and after has supplied it, whichever comes last.
 */
#include "deferral.h"

#include "record.h"
#include "ui_thread.h"

namespace standin {

HRESULT DeferralGate::take(ICoreWebView2Deferral** deferral) {
  check_thread("GetDeferral");
  if (deferral == nullptr) return E_POINTER;
  ++outstanding_;
  *deferral = make<Deferral>(shared_from_this()).detach();
  return S_OK;
}

void DeferralGate::after(std::function<void()> then) {
  then_ = std::move(then);
  release_if_done();
}

void DeferralGate::completed_one() {
  --outstanding_;
  release_if_done();
}

void DeferralGate::release_if_done() {
  if (outstanding_ > 0 || !then_) return;
  // Emptying then_ as it is posted keeps a later release from running the same continuation again.
  post_to_ui(std::exchange(then_, nullptr));
}

HRESULT Deferral::Complete() {
  check_thread("ICoreWebView2Deferral::Complete");
  if (completed_) {
    note("deferrals_completed_twice", 1);
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  completed_ = true;
  // The captured gate stays alive until the posted call has lowered the count, even if this
  // deferral is gone by then.
  post_to_ui([gate = gate_] { gate->completed_one(); });
  return S_OK;
}

Deferral::~Deferral() {
  // The event it held back waits for ever, as the engine's would.
  if (!completed_) note("deferrals_dropped", 1);
}

}  // namespace standin
