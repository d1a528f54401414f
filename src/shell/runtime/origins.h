// The private origins of the shell: the packaged pages and the page bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The packaged pages are served from vanu://localhost/.
inline constexpr char kAssetScheme[] = "vanu";
inline constexpr char kLocalOrigin[] = "vanu://localhost";
// The page bridge listens on vanu-ipc://localhost/<command>.
inline constexpr char kBridgeScheme[] = "vanu-ipc";

// The address of a packaged file; a leading "/" of `path` is optional.
std::string asset_url(std::string_view path);

// Whether a request to the bridge can come from a packaged page: a POST that
// the engine marks with exactly the packaged pages' origin. A remote page's
// image or frame sends a GET with no Origin at all, and its fetch carries its
// own origin.
bool may_come_from_local_page(std::string_view method, const std::optional<std::string>& origin);

}  // namespace shell
