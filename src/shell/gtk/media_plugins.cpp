#include "shell/gtk/media_plugins.h"

#include <glib.h>

#include <string>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

void offer_media_plugins() {
  const GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) {
    return;
  }
  // bin/vanu and lib/vanu/gstreamer-1.0 under one prefix, installed or built.
  const GCharPtr program_dir(g_path_get_dirname(program.get()));
  const GCharPtr plugins(g_build_filename(program_dir.get(), "..", VANU_MEDIA_PLUGIN_DIR, nullptr));
  if (!g_file_test(plugins.get(), G_FILE_TEST_IS_DIR)) {
    return;
  }
  std::string path = plugins.get();
  if (const char* others = g_getenv("GST_PLUGIN_PATH"); others != nullptr && *others != '\0') {
    path += G_SEARCHPATH_SEPARATOR_S;
    path += others;
  }
  g_setenv("GST_PLUGIN_PATH", path.c_str(), TRUE);
}

}  // namespace shell::gtk
