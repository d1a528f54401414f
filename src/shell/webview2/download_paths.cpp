#include "shell/webview2/download_paths.h"

#include <shlobj.h>
#include <windows.h>

#include <memory>

#include "shell/downloads/download_names.h"
#include "shell/os/windows/wide_text.h"

namespace shell::webview2 {
namespace {

constexpr int kMaxNumbered = 9999;

std::optional<std::wstring> downloads_folder() {
  PWSTR folder = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &folder);
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(folder, CoTaskMemFree);
  if (FAILED(found) || folder == nullptr) return std::nullopt;
  return std::wstring(owned.get());
}

std::wstring file_name_of(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// Windows refuses these in a file name, which Linux allows; a colon would
// even name a stream of another file.
std::string without_reserved(const std::string& name) {
  std::string allowed = name;
  for (char& c : allowed) {
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) c = '_';
  }
  return allowed;
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
         GetLastError() != ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::optional<std::wstring> DownloadPaths::path_for(const std::wstring& engine_path) {
  const auto folder = downloads_folder();
  if (!folder) return std::nullopt;
  // A name that is not UTF-16 converts as far as it goes; the core cleans it.
  const std::string suggested = windows::to_utf8(file_name_of(engine_path)).value_or("");
  const std::string allowed = without_reserved(safe_file_name(suggested));
  for (int n = 0; n <= kMaxNumbered; ++n) {
    const auto numbered = windows::to_wide(numbered_file_name(allowed, n));
    if (!numbered) return std::nullopt;
    const std::wstring path = *folder + L"\\" + *numbered;
    if (given_.contains(path) || exists(path)) continue;
    given_.insert(path);
    return path;
  }
  return std::nullopt;
}

}  // namespace shell::webview2
