// The shell's own GStreamer plugin (gstreamer/) for the engine's web
// processes, which inherit the environment and load GStreamer's plugins from
// GST_PLUGIN_PATH.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

// Puts the plugin's folder, beside the program's own folder, first on
// GST_PLUGIN_PATH, and GStreamer's registry of plugins in the program's cache
// folder `identifier`: in the registry that other programs share, each of them
// and this one would drop the other's plugins and scan again whenever the user
// went from one to the other, a delay of tens of ms before a video starts.
// A GST_REGISTRY of the user's own is kept. Call before anything starts a
// thread or a web process.
void offer_media_plugins(const std::string& identifier);

// The first video after installing, or after the system's plugins changed,
// waited for GStreamer's scan of every plugin (0.6-0.7 s) on the web
// process's main thread, before the player page's scripts went on. This
// program, started again only to scan, does it with the environment set
// above while the splash shows, on time no other process wants; the web
// processes then find the registry up to date (with it current, a scan only
// checks the plugins' dates). It starts once `view` has finished its first
// load, the splash: started with the program, it delayed the splash's first
// frame by a tenth of a second on two cores. Call once the engine's
// environment is set.
void scan_media_plugins_after_first_load(WebKitWebView* view);

// In the program started to scan: scans and ends the process. Elsewhere it
// returns at once. Call before anything else of the backend.
void scan_media_plugins_if_asked();

}  // namespace shell::gtk
