#pragma once

#include <string_view>

namespace installer {

// Whether `bytes` hold a Windows program: the MZ header, the PE signature
// where the header points, and a file header that marks an executable image
// rather than a library. Anything else downloaded is never run.
bool is_windows_executable(std::string_view bytes);

}  // namespace installer
