// Sets the environment variable that names the user's profile directory:
// HOME on POSIX systems, USERPROFILE on Windows.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

namespace vanu::testing {

// `directory` is UTF-8.
inline void set_profile_variable(const std::string& directory) {
#ifdef _WIN32
  std::wstring wide(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, directory.data(),
                                                   static_cast<int>(directory.size()), nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, directory.data(), static_cast<int>(directory.size()), wide.data(),
                      static_cast<int>(wide.size()));
  SetEnvironmentVariableW(L"USERPROFILE", wide.c_str());
#else
  setenv("HOME", directory.c_str(), 1);
#endif
}

}  // namespace vanu::testing
