// Stands in for the WebView2 runtime's bootstrapper in the installer's tests.
// It appends its arguments, one a line, to the file that VANU_STANDIN_RECORD
// names. With VANU_STANDIN_INSTALLS=1 it then registers a runtime for the
// user, as the real bootstrapper's install does, and exits 0; otherwise it
// exits 1, as a failed install does.
#include <windows.h>

#include <cstdio>
#include <string>

#include "shell/os/windows/wide_text.h"

namespace {

std::wstring environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
  return length > 0 && length < std::size(value) ? std::wstring(value, length) : std::wstring();
}

bool record_arguments(const std::wstring& path, int count, wchar_t** arguments) {
  FILE* record = _wfopen(path.c_str(), L"ab");
  if (record == nullptr) return false;
  for (int i = 1; i < count; ++i) {
    const std::string line = shell::windows::to_utf8(arguments[i]).value_or("?") + "\n";
    std::fwrite(line.data(), 1, line.size(), record);
  }
  return std::fclose(record) == 0;
}

bool register_runtime() {
  const wchar_t version[] = L"120.0.2210.91";
  return RegSetKeyValueW(HKEY_CURRENT_USER,
                         L"Software\\Microsoft\\EdgeUpdate\\Clients\\"
                         L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
                         L"pv", REG_SZ, version, sizeof(version)) == ERROR_SUCCESS;
}

}  // namespace

// A GUI-subsystem program, as the real bootstrapper is.
int wmain(int argc, wchar_t** argv) {
  if (!record_arguments(environment(L"VANU_STANDIN_RECORD"), argc, argv)) return 2;
  if (environment(L"VANU_STANDIN_INSTALLS") != L"1") return 1;
  return register_runtime() ? 0 : 3;
}
