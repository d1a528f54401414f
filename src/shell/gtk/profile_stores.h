// The engine's stores in the profile, checked before the engine opens them.
// The engine does not recover a damaged store by itself: with a cookie
// database that is not one it keeps cookies in memory only, says so on
// standard error alone, and every login is lost at the next start.
#pragma once

#include <functional>
#include <string_view>

#include "shell/gtk/profile_folders.h"
#include "shell/start_checks/store_check.h"

namespace shell::gtk {

// Reads what is at `path` for the core's verdict: what kind of entry, a
// file's size and header, and, for a database, what SQLite finds when it
// reads the schema (read-only).
StoreFacts look_at_store(const std::string& path, StoreShape shape);

// Main thread, the profile's lock held, before the web context is made: each
// damaged store is moved aside under a dated name next to where it was, with
// its journal files, and one line in `debug_log` says which and why. The
// engine then starts a new one.
void set_aside_damaged_stores(const ProfileFolders& folders,
                              const std::function<void(std::string_view)>& debug_log);

}  // namespace shell::gtk
