#include "shell/os/profile_directory.h"

#include <windows.h>

#include "shell/os/windows/wide_text.h"

namespace shell {
namespace {

// USERPROFILE as the process environment holds it now, in UTF-16. Empty when
// the variable is not set.
std::optional<std::wstring> read_user_profile() {
  std::wstring value(MAX_PATH, L'\0');
  // Another thread may lengthen the value between two calls: ask again until
  // it fits.
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(L"USERPROFILE", value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      // Zero is both "not set" and "set to an empty value".
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

bool is_bare_drive(std::string_view directory) {
  if (directory.size() != 2 || directory[1] != ':') return false;
  const char letter = directory[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

std::optional<std::string> profile_directory() {
  const auto value = read_user_profile();
  if (!value) return std::nullopt;
  return windows::to_utf8(*value);
}

std::string join_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  const bool ends_with_separator =
      !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
  if (!directory.empty() && !ends_with_separator && !is_bare_drive(directory)) path += '\\';
  path += name;
  return path;
}

}  // namespace shell
