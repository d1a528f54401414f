#include "shell/webview2/permission_requests.h"

#include "shell/site_permissions/local_network_access.h"
#include "shell/webview2/engine_strings.h"

namespace shell::webview2 {
namespace {

// The last kind this SDK names. It names none for local network access, so
// the engine can ask for it only as a kind past this one or as "unknown".
constexpr auto kLastNamedKind = COREWEBVIEW2_PERMISSION_KIND_PERSISTENT_STORAGE;

RequestedKind requested_kind(COREWEBVIEW2_PERMISSION_KIND kind) {
  if (kind == COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION || kind > kLastNamedKind) {
    return RequestedKind::Unknown;
  }
  return RequestedKind::Other;
}

}  // namespace

void answer_permission_request(ICoreWebView2PermissionRequestedEventArgs* args,
                               std::string_view log_service_origin) {
  COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
  LPWSTR origin = nullptr;
  if (FAILED(args->get_PermissionKind(&kind)) || FAILED(args->get_Uri(&origin))) return;
  const LocalNetworkRequest request{
      .kind = requested_kind(kind), .origin = take_engine_string(origin), .main_view = true};
  if (answer_local_network(request, log_service_origin) == LocalNetworkAnswer::Allow) {
    args->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
  }
}

}  // namespace shell::webview2
