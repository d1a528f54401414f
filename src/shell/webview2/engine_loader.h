// The engine's loader, WebView2Loader.dll, shipped beside the program: it
// finds the system's installed runtime and starts it. Loaded at run time so
// that a missing or broken loader is an error the shell reports, not a
// program that cannot start.
#pragma once

#include <WebView2.h>
#include <windows.h>

#include <optional>
#include <string>

#include "shell/base/result.h"

namespace shell::webview2 {

class EngineLoader {
 public:
  static Result<EngineLoader> load();

  // The version of the runtime installed for this user or this machine;
  // empty when there is none.
  std::optional<std::wstring> installed_runtime() const;

  // Starts creating the engine's environment; `done` is called from the
  // message loop (or at once, on an early failure, with the returned result).
  HRESULT create_environment(
      const std::wstring& user_data_folder, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const;

 private:
  using CreateEnvironment =
      HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
  using GetVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

  EngineLoader(CreateEnvironment create, GetVersion version) : create_(create), version_(version) {}

  CreateEnvironment create_;
  GetVersion version_;
};

}  // namespace shell::webview2
