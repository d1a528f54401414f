/*
 * Binds the loader DLL at run time: load() takes it from the program's folder and resolves two
 * exports. An EngineLoader exists only if both were found. Its methods can therefore call through
 * the stored pointers without checking them.
 */
#include "shell/webview2/engine_loader.h"

#include <objbase.h>

#include <memory>

namespace shell::webview2 {
namespace {

constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";

// The folder of the running program, with its trailing backslash.
std::wstring program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  // GetModuleFileNameW returns the full buffer size when the path was cut short, so only a smaller
  // length ends the loop; the buffer grows 260, 520, 1040.
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

template <class Function>
Function function_of(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

Result<EngineLoader> EngineLoader::load() {
  // Only the copy beside the program: never one found on the search path.
  const std::wstring path = program_folder() + kLoaderName;
  // With this flag the search for the loader's own dependencies starts in its folder too; it needs
  // an absolute path.
  const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    return Error{"the WebView2 loader (WebView2Loader.dll) could not be loaded: Windows error " +
                 std::to_string(GetLastError())};
  }
  const auto create =
      function_of<CreateEnvironment>(module, "CreateCoreWebView2EnvironmentWithOptions");
  const auto version =
      function_of<GetVersion>(module, "GetAvailableCoreWebView2BrowserVersionString");
  if (create == nullptr || version == nullptr) {
    return Error{"the WebView2 loader lacks the functions this program needs"};
  }
  // The module stays loaded for the rest of the process.
  return EngineLoader(create, version);
}

std::optional<std::wstring> EngineLoader::installed_runtime() const {
  LPWSTR raw = nullptr;
  const HRESULT result = version_(nullptr, &raw);
  // Takes ownership before the checks, so the early return frees the string too.
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> version(raw, CoTaskMemFree);
  if (FAILED(result) || version == nullptr || *version == L'\0') return std::nullopt;
  return std::wstring(version.get());
}

HRESULT EngineLoader::create_environment(
    const std::wstring& user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) const {
  // The null browser folder selects the installed runtime, the same one that installed_runtime()
  // asks about.
  return create_(nullptr, user_data_folder.c_str(), options, done);
}

}  // namespace shell::webview2
