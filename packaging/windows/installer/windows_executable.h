#pragma once

#include <string_view>

namespace installer {

// Whether `bytes` hold a program that a 64-bit Windows starts: the MZ header,
// the PE signature where the header points, a file header for x86 or x64 that
// marks an executable image rather than a library, and that machine's whole
// optional header for the GUI or console subsystem. Anything else downloaded
// is never run.
bool is_windows_executable(std::string_view bytes);

}  // namespace installer
