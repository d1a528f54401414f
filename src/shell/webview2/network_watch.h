// The system's word that the network is back: a default route has been
// added. Windows reports route changes on a thread of its own; the watch
// hands each one to the main loop as a message to a window.
#pragma once

// The routing headers need the socket ones first.
// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
// clang-format on

#include <memory>

namespace shell::webview2 {

class NetworkWatch {
 public:
  // Posts `message` to `window` each time a default route is added. Nothing
  // when the system will not report route changes: failed loads are then
  // tried again by the timer only.
  static std::unique_ptr<NetworkWatch> start(HWND window, UINT message);
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;
  // Returns once no report is under way any more.
  ~NetworkWatch();

 private:
  NetworkWatch(HWND window, UINT message) : window_(window), message_(message) {}
  static void WINAPI on_route_changed(void* self, MIB_IPFORWARD_ROW2* row,
                                      MIB_NOTIFICATION_TYPE type);

  const HWND window_;
  const UINT message_;
  HANDLE notification_ = nullptr;
};

}  // namespace shell::webview2
