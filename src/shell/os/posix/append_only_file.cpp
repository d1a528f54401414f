#include "shell/os/append_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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

bool AppendOnlyFile::reserve(std::size_t bytes) {
  const int fd = static_cast<int>(handle_);
  struct stat status {};
  if (bytes == 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return true;
  // Blocks past the end, the size unchanged: a full disk refuses them here,
  // before a write could leave part of a line behind.
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, status.st_size, static_cast<off_t>(bytes)) == 0) {
    return true;
  }
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
}

bool AppendOnlyFile::append(std::string_view bytes) {
  // A short count (a signal mid-write, a disk that filled up) is followed by
  // the rest; the first refusal ends the append.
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
