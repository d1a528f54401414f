// The engine's environment: it makes the views and the backend's answers to
// requests. After the browser process ends it makes no more views: the
// backend needs a new environment. The ended process holds the user data
// folder a while longer; BrowserProcessExited is raised "after all resources
// have been released (including the user data folder)", and until then an
// environment on the same folder cannot be created.
#pragma once

#include <string>
#include <vector>

#include "counted.h"
#include "event_source.h"
#include "unimplemented.h"

namespace standin {

class Environment final
    : public Counted<UnimplementedICoreWebView2Environment13, Kind::Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  HRESULT STDMETHODCALLTYPE
  add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                           EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) override;
  // The browser process and each open view's renderer, with its main frame.
  HRESULT STDMETHODCALLTYPE
  GetProcessExtendedInfos(ICoreWebView2GetProcessExtendedInfosCompletedHandler* handler) override;

  explicit Environment(std::wstring user_data_folder);
  // The browser process of every environment made so far has ended; its
  // folder is released, and BrowserProcessExited raised, `release_ms` later.
  // "The order is not guaranteed": with `exited_first`, BrowserProcessExited
  // is raised at once, before the views hear ProcessFailed.
  static void end_browser_processes(int release_ms, bool exited_first);
  // Whether an ended browser process still holds `folder`.
  static bool folder_held(const std::wstring& folder);

 private:
  ~Environment() override;
  void released();

  const std::wstring user_data_folder_;
  bool browser_ended_ = false;
  bool holds_folder_ = false;
  EventSource<ICoreWebView2BrowserProcessExitedEventHandler> BrowserProcessExited_;
};

// The version the stand-in reports as installed.
const wchar_t* standin_browser_version();

}  // namespace standin
