/*
 * A request goes from URL path to table key to the map of assets already served, and only a miss
 * there is decompressed. The map is keyed by the resolved key, so different paths that lead to one
 * file share one entry.
 */
#include "shell/assets/asset_server.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace shell {

AssetServer::AssetServer(const AssetTable& table, std::string page_head)
    : table_(table), page_head_(std::move(page_head)) {}

std::shared_ptr<const ServedAsset> AssetServer::serve(std::string_view url_path) {
  const std::optional<std::string> key = resolve_asset_key(table_, url_path);
  if (!key) return nullptr;
  if (const auto kept = served_.find(*key); kept != served_.end()) return kept->second;
  std::optional<ServedAsset> asset = decode_asset(table_, *key);
  if (!asset) return nullptr;
  // The markup goes in before the asset is kept, so it is inserted once per file and not once per
  // request.
  if (!page_head_.empty() && asset->content_type.starts_with("text/html")) {
    asset->bytes = with_head_markup(asset->bytes, page_head_);
  }
  auto shared = std::make_shared<const ServedAsset>(std::move(*asset));
  served_.emplace(*key, shared);
  return shared;
}

std::vector<std::uint8_t> with_head_markup(const std::vector<std::uint8_t>& html,
                                           std::string_view markup) {
  const std::string_view text(reinterpret_cast<const char*>(html.data()), html.size());
  std::size_t at = 0;
  if (const auto head = text.find("<head"); head != std::string_view::npos) {
    // "<head>" or "<head ...>", not "<header>".
    const auto end = text.find('>', head);
    // For "<html><head><title>" head is 6, the closing ">" is at 11 and the markup goes in at 12.
    // If the test fails, at stays 0 and the markup leads the document.
    const char after = head + 5 < text.size() ? text[head + 5] : '\0';
    if (end != std::string_view::npos && (after == '>' || after == ' ')) at = end + 1;
  }
  std::vector<std::uint8_t> stamped(html.begin(), html.begin() + static_cast<std::ptrdiff_t>(at));
  stamped.insert(stamped.end(), markup.begin(), markup.end());
  stamped.insert(stamped.end(), html.begin() + static_cast<std::ptrdiff_t>(at), html.end());
  return stamped;
}

}  // namespace shell
