// The private origins of the shell: the packaged pages and the page bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The packaged pages are served from vanu://localhost/.
inline constexpr char kAssetScheme[] = "vanu";
inline constexpr char kLocalOrigin[] = "vanu://localhost";
// The page bridge's own scheme.
inline constexpr char kBridgeScheme[] = "vanu-ipc";

// Where the page bridge listens on this platform: <bridge_base()><command>.
// Linux: vanu-ipc://localhost/. Windows: vanu://localhost/vanu-ipc/, under
// the packaged pages' own origin, because that engine is reported to lose
// the body of a cross-origin POST to a registered scheme.
std::string_view bridge_base();

// The address of a packaged file; a leading "/" of `path` is optional.
std::string asset_url(std::string_view path);

// Whether a request to the bridge can come from a packaged page: a POST from
// exactly the packaged pages' origin (bridge/caller_origin.h). A remote page's
// image or frame sends a GET with no Origin at all, and its fetch carries its
// own origin.
bool may_come_from_local_page(std::string_view method, const std::optional<std::string>& origin);

// Whether a document may load at `target`: a packaged page (which runs with the
// bridge's origin) only where the packaged pages are already the top document,
// or where the shell itself sent the view; a remote page can neither open nor
// frame one. Any other address may.
bool packaged_page_may_load(std::string_view target, std::string_view top_document,
                            bool sent_by_shell);

}  // namespace shell
