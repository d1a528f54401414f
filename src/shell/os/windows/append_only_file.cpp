#include "shell/os/append_only_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "shell/os/windows/wide_text.h"

namespace shell {
namespace {

HANDLE as_handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::optional<AppendOnlyFile> AppendOnlyFile::open(const std::string& path) {
  const auto wide_path = windows::to_wide(path);
  if (!wide_path) return std::nullopt;
  SECURITY_ATTRIBUTES not_inherited{};
  not_inherited.nLength = sizeof(not_inherited);
  not_inherited.bInheritHandle = FALSE;
  // Append access alone makes every write land at the end of the file, even
  // when other handles append at the same time.
  const HANDLE handle = CreateFileW(wide_path->c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    &not_inherited, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return AppendOnlyFile(reinterpret_cast<NativeHandle>(handle));
}

AppendOnlyFile::AppendOnlyFile(AppendOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

AppendOnlyFile::~AppendOnlyFile() {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
}

// A write to a full disk fails whole here, so nothing needs reserving.
bool AppendOnlyFile::reserve(std::size_t /*bytes*/) {
  return true;
}

bool AppendOnlyFile::append(std::string_view bytes) {
  // A file takes all the bytes of one call; the loop covers a short count and
  // texts longer than one call can carry.
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace shell
