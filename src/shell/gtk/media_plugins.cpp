#include "shell/gtk/media_plugins.h"

#include <glib.h>

#include <string>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

void keep_registry_apart(const std::string& identifier) {
  const GCharPtr folder(
      g_build_filename(g_get_user_cache_dir(), identifier.c_str(), "gstreamer-1.0", nullptr));
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
    return;  // GStreamer's shared registry still works, only slower
  }
  const GCharPtr registry(g_build_filename(folder.get(), "registry.bin", nullptr));
  g_setenv("GST_REGISTRY", registry.get(), FALSE);
}

}  // namespace

void offer_media_plugins(const std::string& identifier) {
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
  keep_registry_apart(identifier);
}

}  // namespace shell::gtk
