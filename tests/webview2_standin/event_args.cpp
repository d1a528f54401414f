/*
 * Implements the getters and setters through which a handler reads an event and leaves its answer.
 * Getters copy out what the object holds; put_Cancel and put_Handled only store a flag, and
 * nothing here acts on it. Pop-ups have the one exchange with rules of its own: put_NewWindow
 * accepts a single view that has not navigated, and GetDeferral lets the handler answer after the
 * event returns.
 */
#include "event_args.h"

#include "out_value.h"
#include "record.h"
#include "text.h"
#include "view.h"

namespace standin {

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
  check_thread("ICoreWebView2NavigationStartingEventArgs::get_Uri");
  return hand_over(uri_, uri);
}
HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) {
  return give<BOOL>(user_initiated_, value);
}
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) {
  return give<BOOL>(redirected_, value);
}
HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) {
  return give<BOOL>(cancel_, cancel);
}
HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
  check_thread("ICoreWebView2NavigationStartingEventArgs::put_Cancel");
  // BOOL is an integer, so any nonzero value counts as TRUE: 2 is stored as true and read back as
  // 1.
  cancel_ = cancel != FALSE;
  return S_OK;
}
HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) {
  return give(id_, id);
}

HRESULT ContentLoadingArgs::get_IsErrorPage(BOOL* value) {
  return give<BOOL>(error_page_, value);
}
HRESULT ContentLoadingArgs::get_NavigationId(UINT64* id) {
  return give(id_, id);
}

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* value) {
  // Success is derived from the status rather than stored: UNKNOWN stands for no error, so
  // CONNECTION_ABORTED, for example, gives FALSE.
  return give<BOOL>(status_ == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, value);
}
HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
  return give(status_, status);
}
HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* id) {
  return give(id_, id);
}
HRESULT NavigationCompletedArgs::get_HttpStatusCode(int* status) {
  return give(http_status_, status);
}

HRESULT NewWindowRequestedArgs::get_Uri(LPWSTR* uri) {
  check_thread("ICoreWebView2NewWindowRequestedEventArgs::get_Uri");
  return hand_over(uri_, uri);
}

HRESULT NewWindowRequestedArgs::put_NewWindow(ICoreWebView2* view) {
  check_thread("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow");
  // "After setting new window it cannot be changed and error will be return otherwise."
  if (new_window_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  View* ours = View::from(view);
  if (ours == nullptr) return E_INVALIDARG;
  // Recorded before the navigation check, so the state of a view refused there can be read as
  // well. new_window_ stays empty in that case, and a later call may offer another view.
  new_window_when_set_ = ours->state();
  // "should not have been navigated previously"
  if (ours->navigated()) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  new_window_ = Ref<ICoreWebView2>::hold(view);
  return S_OK;
}

HRESULT NewWindowRequestedArgs::get_NewWindow(ICoreWebView2** view) {
  // The caller gets a reference of its own to release; new_window_ keeps the one it has.
  if (view == nullptr) return E_POINTER;
  *view = Ref<ICoreWebView2>(new_window_).detach();
  return S_OK;
}

HRESULT NewWindowRequestedArgs::put_Handled(BOOL handled) {
  check_thread("ICoreWebView2NewWindowRequestedEventArgs::put_Handled");
  handled_ = handled != FALSE;
  return S_OK;
}
HRESULT NewWindowRequestedArgs::get_Handled(BOOL* handled) {
  return give<BOOL>(handled_, handled);
}
HRESULT NewWindowRequestedArgs::get_IsUserInitiated(BOOL* value) {
  return give<BOOL>(user_initiated_, value);
}
HRESULT NewWindowRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  return gate_->take(deferral);
}
HRESULT NewWindowRequestedArgs::get_WindowFeatures(ICoreWebView2WindowFeatures** features) {
  if (features == nullptr) return E_POINTER;
  *features = Ref<ICoreWebView2WindowFeatures>(features_).detach();
  return S_OK;
}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  // The failure comes before kind is touched, so the caller's variable keeps its old value.
  if (!kind_readable_) return E_FAIL;
  return give(kind_, kind);
}
HRESULT ProcessFailedArgs::get_FrameInfosForFailedProcess(
    ICoreWebView2FrameInfoCollection** frames) {
  // With no frames set the call still succeeds and yields null, so a caller has to check the
  // pointer as well as the result.
  if (frames == nullptr) return E_POINTER;
  *frames = Ref<ICoreWebView2FrameInfoCollection>(frames_).detach();
  return S_OK;
}
HRESULT ProcessFailedArgs::get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) {
  return give(reason_, reason);
}
HRESULT ProcessFailedArgs::get_ExitCode(int* code) {
  return give(exit_code_, code);
}
HRESULT ProcessFailedArgs::get_ProcessDescription(LPWSTR* description) {
  return hand_over(L"", description);
}

}  // namespace standin
