/*
 * Locks a folder with a non-blocking flock() on a file inside it. take() has three outcomes: the
 * lock, an empty optional when another holder has it, or an error. The lock belongs to the open
 * descriptor, so the destructor releases it by closing; the file itself stays.
 */
#include "shell/os/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "shell/os/profile_directory.h"

namespace shell {

std::string ProfileLock::path_in(const std::string& folder) {
  return join_path(folder, "vanu.lock");
}

Result<std::optional<ProfileLock>> ProfileLock::take(const std::string& folder) {
  const std::string path = path_in(folder);
  // Close-on-exec: the engine's helper processes must not go on holding it.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return Error{"cannot open " + path + ": " + std::strerror(errno)};
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) return std::optional<ProfileLock>();
    return Error{"cannot lock " + path + ": " + std::strerror(error)};
  }
  return std::optional<ProfileLock>(ProfileLock(NativeHandle{descriptor}));
}

// The source is left with -1, so its destructor does not close the descriptor that moved here.
ProfileLock::ProfileLock(ProfileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

ProfileLock::~ProfileLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace shell
