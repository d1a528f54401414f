/*
 * Builds packaged page addresses and checks where bridge requests come from.
 */
#include "shell/runtime/origins.h"

namespace shell {

std::string asset_url(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  return std::string(kLocalOrigin) + "/" + std::string(path);
}

bool may_come_from_local_page(std::string_view method, const std::optional<std::string>& origin) {
  // An absent origin compares unequal, so it is refused.
  return method == "POST" && origin == kLocalOrigin;
}

}  // namespace shell
