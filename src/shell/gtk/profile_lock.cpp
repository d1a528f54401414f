/*
 * Holds an flock on a file in the data folder through one open descriptor, which the object owns
 * and closes. The file stays on disk afterwards, so its presence alone does not mean that the lock
 * is held.
 */
#include "shell/gtk/profile_lock.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shell::gtk {

std::string ProfileLock::path_in(const std::string& folder) {
  return folder + "/vanu.lock";
}

Result<std::optional<ProfileLock>> ProfileLock::take(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return Error{"cannot make " + folder + ": " + std::strerror(errno)};
  }
  const std::string path = path_in(folder);
  // Close-on-exec: the engine's helper processes must not go on holding it.
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return Error{"cannot open " + path + ": " + std::strerror(errno)};
  }
  // The lock goes with the process, however it ends.
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close may overwrite errno, and the choice below depends on it.
    const int error = errno;
    close(descriptor);
    // Held elsewhere is an expected outcome: an empty optional, not an error.
    if (error == EWOULDBLOCK) {
      return std::optional<ProfileLock>();
    }
    return Error{"cannot lock " + path + ": " + std::strerror(error)};
  }
  return std::optional<ProfileLock>(ProfileLock(descriptor));
}

ProfileLock::ProfileLock(ProfileLock&& other) noexcept : descriptor_(other.descriptor_) {
  // The moved-from object must not close the descriptor, which would drop the lock its new owner
  // relies on.
  other.descriptor_ = -1;
}

ProfileLock::~ProfileLock() {
  if (descriptor_ >= 0) {
    close(descriptor_);
  }
}

}  // namespace shell::gtk
