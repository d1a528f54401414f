// The packaged assets: files compressed at build time, served decompressed
// from the view's private local origin.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct AssetTable {
  // Key: the file's path under the origin, with a leading "/". Value: its
  // Brotli-compressed bytes.
  std::map<std::string, std::span<const std::uint8_t>, std::less<>> files;
};

struct ServedAsset {
  std::string key;
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// Resolves a URL path to a key of the table: the trailing "/" dropped, the path
// percent-decoded, then the name, name + ".html", name + "/index.html" and
// finally "/index.html". Empty when even the fallback is missing.
std::optional<std::string> resolve_asset_key(const AssetTable& table, std::string_view url_path);

// Decompresses the file under `key`, which must be in the table. Empty when
// its bytes are corrupt.
std::optional<ServedAsset> decode_asset(const AssetTable& table, std::string key);

// Resolves and decompresses. Empty when nothing matches or the bytes are corrupt.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view url_path);

}  // namespace shell
