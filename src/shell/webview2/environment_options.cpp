/*
 * Builds the COM object the engine reads its start options from, and one more object for each
 * private scheme. The engine pulls values through the getters. Strings and arrays leave as fresh
 * task-memory blocks that the engine then owns, while scheme objects leave as counted references.
 * What is given at construction stays fixed except for the browser arguments, since the other
 * setters answer E_NOTIMPL.
 */
#include "shell/webview2/environment_options.h"

#include <objbase.h>

#include <cstring>

#include "shell/webview2/com_object.h"

namespace shell::webview2 {
namespace {

// The engine frees the strings it is given with CoTaskMemFree.
LPWSTR task_memory_copy(const std::wstring& text) {
  // Counted in bytes with the terminating null: a three-letter scheme takes (3 + 1) * 2 = 8 bytes.
  // A failed allocation comes back as null, which answer() turns into E_OUTOFMEMORY.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

// Each call makes a new copy, so the engine can free its string without touching the member it
// came from. When memory runs out, *out is left null.
HRESULT answer(LPWSTR* out, const std::wstring& text) {
  if (out == nullptr) return E_POINTER;
  *out = task_memory_copy(text);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT answer(BOOL* out, BOOL value) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

class SchemeRegistrationObject final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  explicit SchemeRegistrationObject(SchemeRegistration registration)
      : ComObject(IID_ICoreWebView2CustomSchemeRegistration),
        registration_(std::move(registration)) {}

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override {
    return answer(name, registration_.scheme);
  }
  // A secure scheme's pages count as a secure context, which many web features require.
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* secure) override {
    return answer(secure, TRUE);
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
  // The engine frees the array and each string in it, so both come from task memory.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (count == nullptr || origins == nullptr) return E_POINTER;
    const auto& allowed = registration_.allowed_origins;
    *count = 0;
    *origins = nullptr;
    // Both outputs are cleared before this point, so a scheme without origins answers S_OK with a
    // count of 0 and a null array.
    if (allowed.empty()) return S_OK;
    *origins = static_cast<LPWSTR*>(CoTaskMemAlloc(allowed.size() * sizeof(LPWSTR)));
    if (*origins == nullptr) return E_OUTOFMEMORY;
    for (const std::wstring& origin : allowed) (*origins)[(*count)++] = task_memory_copy(origin);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* has) override {
    return answer(has, TRUE);
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }

 private:
  const SchemeRegistration registration_;
};

// Answers for the base options and for the scheme registrations; the engine
// asks for the later option interfaces and takes E_NOINTERFACE as "defaults".
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
 public:
  EnvironmentOptions(std::wstring arguments, std::vector<SchemeRegistration> schemes)
      : ComObject(IID_ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions4),
        arguments_(std::move(arguments)) {
    // The registrations are wrapped once, here; later queries hand out these same objects.
    for (auto& scheme : schemes) {
      schemes_.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
          new SchemeRegistrationObject(std::move(scheme))));
    }
  }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return answer(value, arguments_);
  }
  // The one setter that stores its value: later reads return the new text, and null clears it.
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    arguments_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return answer(value, L""); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  // The runtime must be at least as new as the SDK this program was built with.
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return answer(value, kTargetBrowserVersion);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    return answer(allow, FALSE);
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (count == nullptr || registrations == nullptr) return E_POINTER;
    *count = 0;
    *registrations = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (*registrations == nullptr) return E_OUTOFMEMORY;
    // Each pointer handed out carries a reference of its own, which the engine releases. Without
    // the AddRef that release would use up the reference held in schemes_, and the object could go
    // while this one still points to it. The count rises with each filled slot, so two schemes end
    // with a count of 2.
    for (const auto& scheme : schemes_) {
      scheme->AddRef();
      (*registrations)[(*count)++] = scheme.get();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  static constexpr const wchar_t* kTargetBrowserVersion = VANU_WEBVIEW2_TARGET_VERSION;

  std::wstring arguments_;
  // Keeps one reference to each scheme object for as long as the options live.
  std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring browser_arguments, std::vector<SchemeRegistration> schemes) {
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(
      new EnvironmentOptions(std::move(browser_arguments), std::move(schemes)));
}

}  // namespace shell::webview2
