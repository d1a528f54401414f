#include "shell/append_only_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace shell {

std::optional<AppendOnlyFile> AppendOnlyFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return std::nullopt;
  return AppendOnlyFile(NativeHandle{fd});
}

AppendOnlyFile::AppendOnlyFile(AppendOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

AppendOnlyFile::~AppendOnlyFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool AppendOnlyFile::append(std::string_view bytes) {
  // A regular file takes the whole write at once; the loop only covers a
  // signal arriving mid-write, which may leave a short count.
  while (!bytes.empty()) {
    const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace shell
