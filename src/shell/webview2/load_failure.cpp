#include "shell/webview2/load_failure.h"

#include <array>

namespace shell::webview2 {
namespace {

struct Sorted {
  COREWEBVIEW2_WEB_ERROR_STATUS status;
  LoadFailureKind kind;
  const char* name;
};

#define VANU_STATUS(name, kind) \
  { COREWEBVIEW2_WEB_ERROR_STATUS_##name, LoadFailureKind::kind, #name }

// Every status the engine names; one it adds later is a plain failure.
constexpr std::array kStatuses = std::to_array<Sorted>({
    VANU_STATUS(UNKNOWN, Failed),
    VANU_STATUS(CERTIFICATE_COMMON_NAME_IS_INCORRECT, Insecure),
    VANU_STATUS(CERTIFICATE_EXPIRED, Insecure),
    VANU_STATUS(CLIENT_CERTIFICATE_CONTAINS_ERRORS, Insecure),
    VANU_STATUS(CERTIFICATE_REVOKED, Insecure),
    VANU_STATUS(CERTIFICATE_IS_INVALID, Insecure),
    VANU_STATUS(SERVER_UNREACHABLE, Unreachable),
    VANU_STATUS(TIMEOUT, Unreachable),
    VANU_STATUS(ERROR_HTTP_INVALID_SERVER_RESPONSE, Failed),
    // Also how the engine ends a navigation that became a download.
    VANU_STATUS(CONNECTION_ABORTED, Aborted),
    VANU_STATUS(CONNECTION_RESET, Unreachable),
    VANU_STATUS(DISCONNECTED, Unreachable),
    VANU_STATUS(CANNOT_CONNECT, Unreachable),
    VANU_STATUS(HOST_NAME_NOT_RESOLVED, Unreachable),
    // Replaced by another navigation, or refused by the navigation policy.
    VANU_STATUS(OPERATION_CANCELED, Cancelled),
    VANU_STATUS(REDIRECT_FAILED, Failed),
    VANU_STATUS(UNEXPECTED_ERROR, Failed),
    // The engine asks the user to log in to the site, whose 401 page stays.
    VANU_STATUS(VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, Cancelled),
    // A proxy's login that was not given: nothing of the site came, so the
    // error page offers to try again (once the user can log in).
    VANU_STATUS(VALID_PROXY_AUTHENTICATION_REQUIRED, Failed),
});

#undef VANU_STATUS

}  // namespace

std::optional<LoadFailure> load_failure(COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status) {
  // The site answered: its own page stays. A proxy's 407 is no answer of the site's.
  if (http_status != 0 &&
      status != COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED) {
    return std::nullopt;
  }
  for (const Sorted& sorted : kStatuses) {
    if (sorted.status == status) return LoadFailure{sorted.kind, sorted.name};
  }
  return LoadFailure{LoadFailureKind::Failed, "UNKNOWN"};
}

}  // namespace shell::webview2
