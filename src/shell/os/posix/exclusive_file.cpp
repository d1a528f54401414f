/*
 * Claims a file name through O_EXCL, with which open() fails with EEXIST if the name exists, even
 * as a dangling link.
 */
#include "shell/os/exclusive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace shell {

NameClaim create_exclusive_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return errno == EEXIST ? NameClaim::Taken : NameClaim::Refused;
  ::close(fd);
  return NameClaim::Claimed;
}

}  // namespace shell
