/*
 * One BCryptGenRandom call fills the buffer, and a failure status ends the process, so no partly
 * filled result is returned.
 */
#include "shell/base/random_bytes.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include "shell/base/fatal.h"

namespace shell {

std::vector<unsigned char> random_bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  // The system-preferred flag requires the null algorithm handle.
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(count),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    fatal("the system's random generator gave no bytes");
  }
  return bytes;
}

}  // namespace shell
