// The user's profile directory, where the program keeps its diagnostic log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Read afresh from the environment on every call (HOME on POSIX systems,
// USERPROFILE on Windows), as UTF-8. Empty when the variable is unset or its
// value is not valid Unicode; an empty value means the current directory.
std::optional<std::string> profile_directory();

// The platform's ordinary join: a separator goes between the two unless the
// directory already ends with one (or, on Windows, is a bare drive such as
// "C:"); an empty directory yields the bare name.
std::string join_path(std::string_view directory, std::string_view name);

}  // namespace shell
