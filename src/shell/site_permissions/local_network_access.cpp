/*
 * Allows a request when its kind, view and named origin all fit, and otherwise leaves it to the
 * engine.
 */
#include "shell/site_permissions/local_network_access.h"

#include <algorithm>
#include <cctype>

namespace shell {
namespace {

// An engine may write an origin with the "/" of its root.
bool same_origin(std::string_view a, std::string_view b) {
  if (a.ends_with('/')) a.remove_suffix(1);
  // Two empty origins do not match. The unsigned char casts matter because tolower is undefined
  // for negative values other than EOF.
  return !a.empty() && std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

LocalNetworkAnswer answer_local_network(const LocalNetworkRequest& request,
                                        std::string_view log_service_origin) {
  // Unknown kinds pass this test too, so the origin comparison is what narrows them.
  const bool ours = request.kind != RequestedKind::Other && request.main_view &&
                    same_origin(request.origin, log_service_origin);
  return ours ? LocalNetworkAnswer::Allow : LocalNetworkAnswer::EngineDefault;
}

}  // namespace shell
