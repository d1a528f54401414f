// A page's request to reach the local network. The page script's beacons go
// from the remote site, in every frame of the main view, to the loopback log
// service: a request that names that origin is allowed quietly, and nothing
// wider. A request that names the site (the frame that asks) may be for any
// device on the user's network, and keeps the engine's own answer, as every
// other request does.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// How the backend's engine names the request's kind. An engine may ask with a
// kind newer than the backend knows: local network access is one such, which
// may come as a value of its own or as the engine's "unknown".
enum class RequestedKind { LocalNetwork, Unknown, Other };

// What the engine tells of a request, and nothing that the page claims.
struct LocalNetworkRequest {
  RequestedKind kind = RequestedKind::Other;
  std::string origin{};    // the origin the request names
  bool main_view = false;  // from a frame of a shell window's view, not a pop-up's
};

enum class LocalNetworkAnswer { Allow, EngineDefault };

// `log_service_origin`: where the page script's beacons go. Origins compare as
// the engine writes them, without case.
LocalNetworkAnswer answer_local_network(const LocalNetworkRequest& request,
                                        std::string_view log_service_origin);

}  // namespace shell
