// What the application gives the shell when it is built: its fixed
// configuration, the packaged assets and the default window icon.
#pragma once

#include "shell/assets/packaged_assets.h"
#include "shell/bridge/access_grant.h"
#include "shell/formats/image.h"

namespace shell {

struct Config {
  Identity identity;
  AccessGrant grant;
};

struct Context {
  Config config;
  AssetTable assets;
  Image default_window_icon;  // 32x32 RGBA, used by every window built without one
};

}  // namespace shell
