#include "shell/os/exclusive_file.h"

#include <windows.h>

#include "shell/os/windows/wide_text.h"

namespace shell {

NameClaim create_exclusive_file(const std::string& path) {
  const auto wide_path = windows::to_wide(path);
  if (!wide_path) return NameClaim::Refused;
  // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken; a folder
  // of that name answers ERROR_ACCESS_DENIED, which counts as taken too.
  const HANDLE handle = CreateFileW(wide_path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NameClaim::Taken;
    if (error == ERROR_ACCESS_DENIED &&
        GetFileAttributesW(wide_path->c_str()) != INVALID_FILE_ATTRIBUTES) {
      return NameClaim::Taken;
    }
    return NameClaim::Refused;
  }
  CloseHandle(handle);
  return NameClaim::Claimed;
}

}  // namespace shell
