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

// The origin of a bridge request whose engine enforces the scheme's allowed
// origins itself, as the Windows engine does for a registered scheme: it
// refuses a request whose Origin is not the packaged pages', and a POST always
// carries one, but the header may be added after the request is reported. So
// a POST that arrives without it came from the packaged pages.
std::optional<std::string> origin_vouched_by_registration(std::string_view method,
                                                          std::optional<std::string> header);

// Whether a document may load at `target`: a packaged page (which runs with the
// bridge's origin) only where the packaged pages are already the top document,
// or where the shell itself sent the view; a remote page can neither open nor
// frame one. Any other address may.
bool packaged_page_may_load(std::string_view target, std::string_view top_document,
                            bool sent_by_shell);

}  // namespace shell
