// Environment variables for tests: the one that names the user's profile
// directory (HOME on POSIX systems, USERPROFILE on Windows) and others.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "shell/os/windows/wide_text.h"
#else
#include <stdlib.h>
#endif

namespace vanu::testing {

// `name` is ASCII, `value` UTF-8; a null `value` removes the variable.
inline void set_environment_variable(const char* name, const char* value) {
#ifdef _WIN32
  const auto wide_name = shell::windows::to_wide(name).value();
  const auto wide_value = shell::windows::to_wide(value ? value : "").value();
  SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
#else
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// `directory` is UTF-8.
inline void set_profile_variable(const std::string& directory) {
#ifdef _WIN32
  set_environment_variable("USERPROFILE", directory.c_str());
#else
  set_environment_variable("HOME", directory.c_str());
#endif
}

}  // namespace vanu::testing
