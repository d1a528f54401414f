// Environment variables for tests: the one that names the user's profile
// directory (HOME on POSIX systems, USERPROFILE on Windows) and others.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

namespace vanu::testing {

#ifdef _WIN32
inline std::wstring widened(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}
#endif

// `name` is ASCII, `value` UTF-8; a null `value` removes the variable.
inline void set_environment_variable(const char* name, const char* value) {
#ifdef _WIN32
  SetEnvironmentVariableW(widened(name).c_str(), value ? widened(value).c_str() : nullptr);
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
