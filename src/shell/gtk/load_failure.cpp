#include "shell/gtk/load_failure.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {
namespace {

// The network layer's own errors reach the view unchanged: the resolver's
// for an unknown host, the socket's for a refused, reset or silent peer.
bool host_unreachable(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) {
    return true;
  }
  if (error->domain != G_IO_ERROR) {
    return false;
  }
  switch (error->code) {
    case G_IO_ERROR_TIMED_OUT:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_NOT_CONNECTED:
    case G_IO_ERROR_PROXY_FAILED:
      return true;
    default:
      return false;
  }
}

// Loads that were stopped on purpose: a newer navigation, the navigation
// policy, a response turned into a download, a plug-in taking over.
bool cancelled(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

LoadFailureKind kind_of(const GError* error) {
  if (cancelled(error)) {
    return LoadFailureKind::Cancelled;
  }
  if (host_unreachable(error) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT)) {
    return LoadFailureKind::Unreachable;
  }
  if (error->domain == G_TLS_ERROR) {
    return LoadFailureKind::Insecure;
  }
  return LoadFailureKind::Failed;
}

}  // namespace

LoadFailure load_failure(const GError* error) {
  return {kind_of(error), error->message};
}

}  // namespace shell::gtk
