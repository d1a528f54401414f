// What the application gives the shell when it is built: its fixed
// configuration, the packaged assets and the default window icon.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.h"
#include "shell/image.h"
#include "shell/result.h"
#include "shell/url.h"

namespace shell {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;

  // Semantic-version text: MAJOR.MINOR.PATCH[-PRE][+BUILD].
  static Result<Version> parse(std::string_view text);
};

struct Identity {
  std::string product_name;
  Version version;
  std::string identifier;  // reverse-domain; also names the per-user data folders
  std::string package_name;
  std::string package_description;
  std::vector<std::string> authors;
};

struct Security {
  bool content_security_policy = false;
  bool freeze_prototype = false;
  bool global_bridge = true;
};

// Which pages may call the shell's own operations.
struct AccessGrant {
  std::vector<std::string> windows;         // window labels
  bool local_pages = true;                  // pages served from the packaged assets
  std::vector<std::string> remote_origins;  // none: remote pages get nothing
  std::vector<std::string> permissions;     // permission sets, e.g. "core:default"
};

struct Config {
  Identity identity;
  std::string frontend_dist;  // the packaged pages folder, relative to the configuration
  Url dev_url;                // only for development runs
  Security security;
  AccessGrant grant;
};

struct Context {
  Config config;
  AssetTable assets;
  Image default_window_icon;  // 32x32 RGBA, used by every window built without one
};

}  // namespace shell
