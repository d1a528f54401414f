// The shell's own GStreamer plugin (gstreamer/) for the engine's web
// processes, which inherit the environment and load GStreamer's plugins from
// GST_PLUGIN_PATH.
#pragma once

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

}  // namespace shell::gtk
