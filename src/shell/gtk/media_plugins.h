// The shell's own GStreamer plugin (gstreamer/) for the engine's web
// processes, which inherit the environment and load GStreamer's plugins from
// GST_PLUGIN_PATH.
#pragma once

namespace shell::gtk {

// Puts the plugin's folder, beside the program's own folder, first on
// GST_PLUGIN_PATH. Call before anything starts a thread or a web process.
void offer_media_plugins();

}  // namespace shell::gtk
