// The engine's environment: it makes the views and the backend's answers to
// requests. After the browser process ends it makes no more views: the
// backend needs a new environment.
#pragma once

#include <vector>

#include "counted.h"
#include "unimplemented.h"

namespace standin {

class Environment final : public Counted<UnimplementedICoreWebView2Environment, Kind::Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;

  Environment();
  // The browser process of every environment made so far has ended.
  static void end_browser_processes();

 private:
  ~Environment() override;

  bool browser_ended_ = false;
};

// The version the stand-in reports as installed.
const wchar_t* standin_browser_version();

}  // namespace standin
