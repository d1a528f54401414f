/*
 * Addresses and origins are judged here by comparing text alone, with no URL parsing.
 */
#include "shell/base/origins.h"

namespace shell {

std::string asset_url(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  return std::string(kLocalOrigin) + "/" + std::string(path);
}

bool may_come_from_local_page(std::string_view method, const std::optional<std::string>& origin) {
  // A missing origin never equals the local one, so such a request is refused.
  return method == "POST" && origin == kLocalOrigin;
}

namespace {

bool is_packaged(std::string_view address) {
  const std::string prefix = std::string(kAssetScheme) + ":";
  if (address.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = address[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool packaged_page_may_load(std::string_view target, std::string_view top_document,
                            bool sent_by_shell) {
  return !is_packaged(target) || sent_by_shell || is_packaged(top_document);
}

}  // namespace shell
