// The arguments of the view's navigation, pop-up and process events.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "counted.h"
#include "deferral.h"
#include "unimplemented.h"

namespace standin {

// Carries one navigation about to start. Its address, id and the two flags on how it came about
// are fixed at construction; cancel_ is the only part a handler can change.
class NavigationStartingArgs final
    : public Counted<UnimplementedICoreWebView2NavigationStartingEventArgs,
                     Kind::NavigationStartingArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, UINT64 id, bool user_initiated, bool redirected)
      : uri_(std::move(uri)), id_(id), user_initiated_(user_initiated), redirected_(redirected) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
  // Reads the handlers' answer without a COM call. With several handlers the last put_Cancel wins,
  // so one may undo another's cancellation.
  bool cancelled() const { return cancel_; }

 private:
  std::wstring uri_;
  UINT64 id_;
  bool user_initiated_;
  bool redirected_;
  bool cancel_ = false;
};

// Has no setters: a handler can learn which navigation is loading content, but cannot alter it.
class ContentLoadingArgs final
    : public Counted<UnimplementedICoreWebView2ContentLoadingEventArgs, Kind::ContentLoadingArgs> {
 public:
  // `error_page`: the engine's own error page, not the site's document.
  explicit ContentLoadingArgs(UINT64 id, bool error_page = false)
      : id_(id), error_page_(error_page) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

 private:
  // The navigation's id, which NavigationStartingArgs and NavigationCompletedArgs carry too, so
  // that a handler can match the events of one navigation.
  UINT64 id_;
  bool error_page_;
};

// Holds two separate results: get_IsSuccess is derived from status_, while http_status_ is
// returned just as given. Neither is checked against the other, so the creator has to pass a pair
// that agrees.
class NavigationCompletedArgs final
    : public Counted<UnimplementedICoreWebView2NavigationCompletedEventArgs2,
                     Kind::NavigationCompletedArgs> {
 public:
  // `http_status`: the site's answer; 0 when none came.
  NavigationCompletedArgs(UINT64 id, COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status = 0)
      : id_(id), status_(status), http_status_(http_status) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override;

 private:
  UINT64 id_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  int http_status_;
};

// Carries a page's request for a window and collects the answer, which can be a view, the handled
// flag or both. A handler may take a deferral and set them later, so new_window and handled give
// the final answer only once the gate has released its continuation.
class NewWindowRequestedArgs final
    : public Counted<UnimplementedICoreWebView2NewWindowRequestedEventArgs,
                     Kind::NewWindowRequestedArgs> {
 public:
  NewWindowRequestedArgs(std::wstring uri, bool user_initiated)
      : uri_(std::move(uri)), user_initiated_(user_initiated) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override;
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** view) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** features) override;

  // What window.open's features asked for.
  void set_features(Ref<ICoreWebView2WindowFeatures> features) { features_ = std::move(features); }
  const std::shared_ptr<DeferralGate>& gate() const { return gate_; }
  // Borrowed: the pointer adds no reference, and it is null until put_NewWindow has accepted a
  // view.
  ICoreWebView2* new_window() const { return new_window_.get(); }
  bool handled() const { return handled_; }
  // The view's state when it was set: what it had before it became the pop-up.
  const nlohmann::json& new_window_when_set() const { return new_window_when_set_; }

 private:
  std::wstring uri_;
  bool user_initiated_;
  bool handled_ = false;
  Ref<ICoreWebView2> new_window_;
  Ref<ICoreWebView2WindowFeatures> features_;
  // A copy taken by put_NewWindow, so later changes to the view do not show in it.
  nlohmann::json new_window_when_set_;
  // Made through create because take calls shared_from_this, which needs a shared_ptr to own the
  // gate. Each deferral shares that ownership, so the gate can outlive these arguments.
  std::shared_ptr<DeferralGate> gate_ = DeferralGate::create();
};

// Describes a failed process. Kind, reason and exit code are set at construction;
// set_failed_frames and make_kind_unreadable adjust the rest, and handlers see their effect only
// if they are called before the event is raised.
class ProcessFailedArgs final
    : public Counted<UnimplementedICoreWebView2ProcessFailedEventArgs2, Kind::ProcessFailedArgs> {
 public:
  ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                    COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code)
      : kind_(kind), reason_(reason), exit_code_(exit_code) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override;
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* code) override;
  HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* description) override;
  HRESULT STDMETHODCALLTYPE
  get_FrameInfosForFailedProcess(ICoreWebView2FrameInfoCollection** frames) override;

  // The frames a frame-only render process drew: "null for all other kinds".
  void set_failed_frames(Ref<ICoreWebView2FrameInfoCollection> frames) {
    frames_ = std::move(frames);
  }
  // The kind cannot be read, as from a runtime newer than the SDK.
  void make_kind_unreadable() { kind_readable_ = false; }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
  int exit_code_;
  Ref<ICoreWebView2FrameInfoCollection> frames_;
  bool kind_readable_ = true;
};

}  // namespace standin
