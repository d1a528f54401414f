// A page's request to reach the local network. The page script's beacons go
// from the remote site, in every frame of the main view, to the loopback log
// service; that one address is allowed quietly, and nothing wider: a request
// that does not name the address it wants may be for any device on the
// user's network, and keeps the engine's own answer, as every other does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// What the engine tells of a request, and nothing that the page claims.
struct LocalNetworkRequest {
  std::string requester_origin{};              // the requesting frame's origin
  std::optional<std::string> target_origin{};  // the local address asked for, when told
  bool main_view = false;                      // from the shell's main window's view
};

enum class LocalNetworkAnswer { Allow, EngineDefault };

// `site_origin`: the main site's (its start page's) origin; `log_service_origin`:
// the log service's. Origins compare as the engine writes them, without case.
LocalNetworkAnswer answer_local_network(const LocalNetworkRequest& request,
                                        std::string_view site_origin,
                                        std::string_view log_service_origin);

}  // namespace shell
