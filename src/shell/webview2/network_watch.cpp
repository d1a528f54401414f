/*
 * Subscribes to the system's route changes and posts a message for each added default route, from
 * start() until the object is destroyed.
 */
#include "shell/webview2/network_watch.h"

namespace shell::webview2 {

std::unique_ptr<NetworkWatch> NetworkWatch::start(HWND window, UINT message) {
  std::unique_ptr<NetworkWatch> watch(new NetworkWatch(window, message));
  // AF_UNSPEC covers IPv4 and IPv6; FALSE leaves out the initial notification, so only later
  // changes are reported.
  if (NotifyRouteChange2(AF_UNSPEC, on_route_changed, watch.get(), FALSE, &watch->notification_) !=
      NO_ERROR) {
    return nullptr;
  }
  return watch;
}

NetworkWatch::~NetworkWatch() {
  CancelMibChangeNotify2(notification_);
}

// A thread of the system's: it only posts.
void WINAPI NetworkWatch::on_route_changed(void* self, MIB_IPFORWARD_ROW2* row,
                                           MIB_NOTIFICATION_TYPE type) {
  if (type != MibAddInstance || row == nullptr || row->DestinationPrefix.PrefixLength != 0) {
    return;
  }
  const auto* watch = static_cast<const NetworkWatch*>(self);
  PostMessageW(watch->window_, watch->message_, 0, 0);
}

}  // namespace shell::webview2
