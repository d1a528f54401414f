// What the application gives the shell when it is built: its fixed
// configuration, the packaged assets and the default window icon.
#pragma once

#include <string>
#include <vector>

#include "shell/assets/packaged_assets.h"
#include "shell/formats/image.h"
#include "shell/runtime/version.h"

namespace shell {

struct Identity {
  std::string product_name;
  Version version;
  std::string identifier;  // reverse-domain; also names the per-user data folders
};

// The sets in which the shell's operations are granted: the shell's own
// queries, and its message boxes.
enum class PermissionSet { CoreDefault, DialogDefault };

// Which pages may call the shell's own operations.
struct AccessGrant {
  std::vector<std::string> windows;        // window labels
  bool local_pages = true;                 // pages served from the packaged assets
  std::vector<PermissionSet> permissions;  // the sets whose operations they may call
};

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
