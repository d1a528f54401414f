/*
 * Reads the home directory from the environment and joins paths with '/' as the separator.
 */
#include "shell/os/profile_directory.h"

#include <cstdlib>

#include "shell/formats/utf8.h"

namespace shell {

std::optional<std::string> profile_directory() {
  const char* value = std::getenv("HOME");
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::string join_path(std::string_view directory, std::string_view name) {
  // No slash here: "/name" would point at the root instead of a relative name.
  if (directory.empty()) return std::string(name);
  std::string path(directory);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace shell
