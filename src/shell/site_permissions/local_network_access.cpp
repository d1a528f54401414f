#include "shell/site_permissions/local_network_access.h"

#include <algorithm>
#include <cctype>

namespace shell {
namespace {

bool same_origin(std::string_view a, std::string_view b) {
  return !a.empty() && std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

LocalNetworkAnswer answer_local_network(const LocalNetworkRequest& request,
                                        std::string_view site_origin,
                                        std::string_view log_service_origin) {
  const bool ours = request.main_view && same_origin(request.requester_origin, site_origin) &&
                    request.target_origin &&
                    same_origin(*request.target_origin, log_service_origin);
  return ours ? LocalNetworkAnswer::Allow : LocalNetworkAnswer::EngineDefault;
}

}  // namespace shell
