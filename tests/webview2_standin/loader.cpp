// The two functions of WebView2Loader.dll that the backend loads, answered by
// the stand-in engine; and, when the process ends, the count of the stand-in
// objects still alive, written to the file named by VANU_STANDIN_REPORT.
#include <windows.h>

#include <cwchar>
#include <string>

#include "commands.h"
#include "control_channel.h"
#include "counted.h"
#include "custom_schemes.h"
#include "environment.h"
#include "record.h"
#include "text.h"
#include "ui_thread.h"
#include "unimplemented.h"

namespace standin {
namespace {

// A string the backend handed over through `get`, which it asks to fill.
template <class Getter>
std::string take(Getter get) {
  LPWSTR text = nullptr;
  // A failed getter and a null string both end as an empty string, so the description can't tell
  // them apart.
  if (FAILED(get(&text)) || text == nullptr) return {};
  std::string out = utf8(text);
  CoTaskMemFree(text);
  return out;
}

// Builds the JSON noted under "environments_asked". The "schemes" key is present only if the
// options implement ICoreWebView2EnvironmentOptions4 and its getter succeeds; with null options
// just the folder is recorded.
nlohmann::json describe(ICoreWebView2EnvironmentOptions* options, PCWSTR user_data_folder) {
  nlohmann::json out = {{"user_data_folder", utf8(user_data_folder ? user_data_folder : L"")}};
  if (options == nullptr) return out;
  out["arguments"] =
      take([&](LPWSTR* text) { return options->get_AdditionalBrowserArguments(text); });
  out["target_version"] =
      take([&](LPWSTR* text) { return options->get_TargetCompatibleBrowserVersion(text); });
  ICoreWebView2EnvironmentOptions4* schemes_owner = nullptr;
  if (FAILED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4,
                                     reinterpret_cast<void**>(&schemes_owner)))) {
    return out;
  }
  // QueryInterface returned a reference that belongs to this function; adopting it releases it on
  // every return below.
  const auto owner = Ref<ICoreWebView2EnvironmentOptions4>::adopt(schemes_owner);
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** schemes = nullptr;
  if (FAILED(owner->GetCustomSchemeRegistrations(&count, &schemes))) return out;
  out["schemes"] = nlohmann::json::array();
  for (UINT32 i = 0; i < count; ++i) {
    // The getter hands over a task-memory array of owned references: each element is adopted here,
    // and the array itself is freed after the loop.
    const auto scheme = Ref<ICoreWebView2CustomSchemeRegistration>::adopt(schemes[i]);
    nlohmann::json entry;
    entry["name"] = take([&](LPWSTR* text) { return scheme->get_SchemeName(text); });
    BOOL flag = FALSE;
    scheme->get_TreatAsSecure(&flag);
    entry["secure"] = flag != FALSE;
    scheme->get_HasAuthorityComponent(&flag);
    entry["authority"] = flag != FALSE;
    UINT32 origin_count = 0;
    LPWSTR* origins = nullptr;
    entry["allowed_origins"] = nlohmann::json::array();
    if (SUCCEEDED(scheme->GetAllowedOrigins(&origin_count, &origins))) {
      for (UINT32 j = 0; j < origin_count; ++j) {
        entry["allowed_origins"].push_back(utf8(origins[j]));
        // Each origin is an allocation separate from the array that lists them, so both levels
        // must be freed.
        CoTaskMemFree(origins[j]);
      }
      CoTaskMemFree(origins);
    }
    out["schemes"].push_back(entry);
  }
  CoTaskMemFree(schemes);
  return out;
}

// VANU_STANDIN_ENVIRONMENT_RESULT, a hexadecimal HRESULT: the environment's
// creation completes with it and no environment, as a broken runtime's or
// an unusable user data folder's does. S_OK when unset.
HRESULT environment_result() {
  wchar_t text[32];
  if (GetEnvironmentVariableW(L"VANU_STANDIN_ENVIRONMENT_RESULT", text, 32) == 0) return S_OK;
  // Parsed as unsigned, then cast, so that the high bit becomes the sign: "80070005" gives
  // 0x80070005, a negative HRESULT that FAILED recognises.
  return static_cast<HRESULT>(std::wcstoul(text, nullptr, 16));
}

// Runs from DllMain while the DLL is detaching, and gives up silently if the variable is unset or
// the file can't be created. Kind::Count serves only as the loop's end.
void write_report() {
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"VANU_STANDIN_REPORT", path, MAX_PATH) == 0) return;
  std::string text = "{\"live\": {";
  for (int kind = 0; kind < static_cast<int>(Kind::Count); ++kind) {
    if (kind > 0) text += ", ";
    text += "\"" + std::string(kind_name(static_cast<Kind>(kind))) +
            "\": " + std::to_string(live_count(static_cast<Kind>(kind)));
  }
  text += "}}\n";
  // CREATE_ALWAYS replaces an existing report, so the file holds the counts of the last process
  // that wrote it.
  const HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace
}  // namespace standin

using namespace standin;

// S_OK here means only that the request was taken; the outcome reaches the handler later, from the
// posted work. The UI thread is adopted first because check_thread and post_to_ui both depend on
// it.
STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR /*browser_folder*/, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  adopt_ui_thread();
  check_thread("CreateCoreWebView2EnvironmentWithOptions");
  open_control_channel(run_command);
  const nlohmann::json asked = describe(options, user_data_folder);
  // Without a "schemes" key this passes an empty array, so the call is made for every environment
  // asked for.
  remember_schemes(asked.value("schemes", nlohmann::json::array()));
  note("environments_asked", asked);
  // The work runs after this function has returned, so it holds its own reference to the handler
  // and its own copy of the folder path.
  post_to_ui(
      [handler = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::hold(handler),
       folder = std::wstring(user_data_folder ? user_data_folder : L"")] {
        // Read when the posted work runs, not when the call was made. A forced failure is answered
        // before the folder is looked at, so it leaves no "environments_refused" note.
        if (const HRESULT failure = environment_result(); FAILED(failure)) {
          handler->Invoke(failure, nullptr);
          return;
        }
        // The ended browser process's folder is not free yet.
        if (Environment::folder_held(folder)) {
          note("environments_refused", utf8(folder));
          handler->Invoke(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), nullptr);
          return;
        }
        const auto environment = make<Environment>(folder);
        // The local reference goes when this lambda ends; a handler that wants to keep the
        // environment must add its own.
        handler->Invoke(S_OK, environment.get());
      });
  return S_OK;
}

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR /*browser_folder*/, LPWSTR* version) {
  return hand_over(standin_browser_version(), version);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) write_report();
  return TRUE;
}
