/*
 * The buffer is filled in a loop, since getrandom may deliver fewer bytes than asked or be
 * interrupted by a signal.
 */
#include "shell/base/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

#include "shell/base/fatal.h"

namespace shell {

std::vector<unsigned char> random_bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero counts as failure too, because the loop would otherwise repeat without progress.
    if (got <= 0) fatal("the system's random generator gave no bytes");
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace shell
