// The folders the engine keeps the user's profile in, made before the engine
// starts. Where one cannot be made or written, the start is refused plainly:
// the engine would otherwise run on with cookies in memory only and never say.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace shell::gtk {

struct ProfileFolders {
  std::string data;   // $XDG_DATA_HOME/<identifier>: cookies, local storage
  std::string cache;  // $XDG_CACHE_HOME/<identifier>: HSTS, the disk cache
};

ProfileFolders profile_folders(const std::string& identifier);

// Main thread, GTK initialised, no main loop yet. Makes both folders; where
// one cannot be made or written, says why in the debug log and in the "Error"
// dialog and, once that is closed, returns the error for the start to end on.
Result<void> make_profile_folders(const ProfileFolders& folders, const std::string& product_name,
                                  const std::function<void(std::string_view)>& debug_log);

}  // namespace shell::gtk
