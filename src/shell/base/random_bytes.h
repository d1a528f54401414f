// Unpredictable bytes from the operating system's own generator, for secrets.
#pragma once

#include <cstddef>
#include <vector>

namespace shell {

// `count` bytes from the system's CSPRNG; fatal if it cannot give them, since
// a secret made of anything weaker would protect nothing.
std::vector<unsigned char> random_bytes(std::size_t count);

}  // namespace shell
