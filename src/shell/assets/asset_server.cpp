#include "shell/assets/asset_server.h"

#include <optional>
#include <utility>

namespace shell {

AssetServer::AssetServer(const AssetTable& table) : table_(table) {}

std::shared_ptr<const ServedAsset> AssetServer::serve(std::string_view url_path) {
  const std::optional<std::string> key = resolve_asset_key(table_, url_path);
  if (!key) return nullptr;
  if (const auto kept = served_.find(*key); kept != served_.end()) return kept->second;
  std::optional<ServedAsset> asset = decode_asset(table_, *key);
  if (!asset) return nullptr;
  auto shared = std::make_shared<const ServedAsset>(std::move(*asset));
  served_.emplace(*key, shared);
  return shared;
}

}  // namespace shell
