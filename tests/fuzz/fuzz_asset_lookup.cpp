// Packaged-asset lookup by the path of a request to vanu://localhost/, as the
// GTK backend hands it over (the engine's parsed path) and as the WebView2
// backend does (the path of the whole address). Whatever the path, with any
// escapes, dot segments or bytes, the answer is one of the packaged files,
// served whole with a known type, or nothing: never a name outside the table.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/embedded.h"
#include "property.h"
#include "shell/assets/asset_server.h"
#include "shell/formats/url.h"

namespace {

const shell::AssetTable& packaged() {
  static const shell::AssetTable table = vanu::embedded::packaged_assets();
  return table;
}

void check_served(shell::AssetServer& server, std::string_view path) {
  const auto asset = server.serve(path);
  const auto key = shell::resolve_asset_key(packaged(), path);
  fuzz::require(key.has_value() == (asset != nullptr), "a resolved packaged file is served");
  if (!asset) return;
  fuzz::require(packaged().files.contains(asset->key), "only packaged files are served");
  fuzz::require(asset->key == *key, "the file served is the one the path resolves to");
  fuzz::require(!asset->bytes.empty(), "a packaged file is served whole");
  static constexpr std::array<std::string_view, 3> kTypes = {"text/html;charset=utf-8", "image/png",
                                                             "application/octet-stream"};
  fuzz::require(std::find(kTypes.begin(), kTypes.end(), asset->content_type) != kTypes.end(),
                "the type is one the server knows");
  fuzz::require(server.serve(path) == asset, "a file served once is kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static shell::AssetServer server(packaged());
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_served(server, text);
  if (const auto path = shell::url_path("vanu://localhost" + std::string(text))) {
    check_served(server, *path);
  }
  return 0;
}
