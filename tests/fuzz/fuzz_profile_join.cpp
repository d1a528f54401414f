// The user's profile folder read from HOME, and the join of a folder and a
// name. The folder is taken exactly when it is well-formed UTF-8; the join
// keeps both parts whole and puts exactly one "/" between them unless the
// folder ends with one or is empty.
//
// Input: the folder, a NUL byte, the name (the folder alone without one).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "property.h"
#include "shell/os/profile_directory.h"
#include "strict_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string folder(input.substr(0, nul));
  const std::string_view name =
      nul == std::string_view::npos ? std::string_view("vanu_debug.log") : input.substr(nul + 1);

  if (setenv("HOME", folder.c_str(), 1) != 0) std::abort();
  const auto profile = shell::profile_directory();
  fuzz::require(profile.has_value() == fuzz::is_strict_utf8(folder),
                "the folder is taken exactly when it is well-formed UTF-8");
  if (profile) fuzz::require(*profile == folder, "the folder is taken as it is");

  const std::string path = shell::join_path(folder, name);
  if (folder.empty()) {
    fuzz::require(path == name, "an empty folder yields the bare name");
  } else {
    const std::string_view separator = folder.back() == '/' ? "" : "/";
    fuzz::require(path == folder + std::string(separator) + std::string(name),
                  "the folder, one separator and the name");
  }
  return 0;
}
