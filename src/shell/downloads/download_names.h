// Names of downloaded files: whatever a server or a page suggests becomes one
// plain file name inside the download folder, and a name already taken there
// becomes a numbered one.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The file name to save `suggested` (UTF-8) under: its last path component,
// without control or text-direction characters, without leading dots or
// blanks (no hidden file, no "..") and trailing ones, at most 200 bytes.
// Never empty.
std::string safe_file_name(std::string_view suggested);

// "name (n).ext" for the n-th alternative to `name`; `name` itself for 0.
std::string numbered_file_name(const std::string& name, int n);

}  // namespace shell
