/*
 * Makes a uniquely named file, closes it at once and from then on knows it by its path alone. A
 * non-empty `path_` means that the destructor still has to remove it.
 */
#include "shell/os/partial_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "shell/os/exclusive_file.h"
#include "shell/os/profile_directory.h"

namespace shell {

std::optional<PartialFile> PartialFile::create(const std::string& folder, const std::string& name) {
  // Hidden, so that nobody takes it for the finished file.
  std::string path = join_path(folder, "." + name + ".XXXXXX.part");
  // 5 is the length of ".part", which mkostemps() keeps while it replaces the six X's before it in
  // place.
  const int fd = ::mkostemps(path.data(), 5, O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return PartialFile(std::move(path));
}

PartialFile::PartialFile(PartialFile&& other) noexcept
    : path_(std::exchange(other.path_, std::string())) {}

PartialFile::~PartialFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

NameClaim PartialFile::move_to_new(const std::string& path) {
  const NameClaim claim = create_exclusive_file(path);
  if (claim != NameClaim::Claimed) return claim;
  // A failed move gives the claimed name up again; `path_` stays set, so the partial file is still
  // removed.
  if (std::rename(path_.c_str(), path.c_str()) != 0) {
    ::unlink(path.c_str());
    return NameClaim::Refused;
  }
  path_.clear();
  return NameClaim::Claimed;
}

}  // namespace shell
