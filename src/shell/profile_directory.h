// The user's profile directory, where the program keeps its diagnostic log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The one place that names the variable: a Windows backend reads USERPROFILE.
inline constexpr char kProfileDirectoryVariable[] = "HOME";

// Read afresh from the environment. Empty when the variable is unset or its
// value is not valid UTF-8; an empty value means the current directory.
std::optional<std::string> profile_directory();

// The platform's ordinary join: a separator goes between the two unless the
// directory already ends with one; an empty directory yields the bare name.
std::string join_path(std::string_view directory, std::string_view name);

}  // namespace shell
