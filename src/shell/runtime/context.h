// What the application gives the shell when it is built: its fixed
// configuration, the packaged assets, the default window icon and its debug log.
#pragma once

#include <functional>
#include <string_view>

#include "shell/assets/packaged_assets.h"
#include "shell/bridge/access_grant.h"
#include "shell/formats/image.h"

namespace shell {

struct Config {
  Identity identity;
  AccessGrant grant;
  // The origin of the loopback log service that the page script's beacons
  // reach, the one local address a page may reach without the engine asking.
  std::string log_service_origin;
};

struct Context {
  Config config;
  AssetTable assets;
  Image default_window_icon;  // 32x32 RGBA, used by every window built without one
  // The program's debug log, for what the shell must tell the user there, one
  // line each: a page call that failed through no fault of the page's (its
  // body lost on the way), the engine's sandbox that cannot start.
  std::function<void(std::string_view line)> debug_log;
};

}  // namespace shell
