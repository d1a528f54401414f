#include "shell/gtk/media_plugins.h"

#include <glib.h>
#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

// A scan takes well under a second; a scan that is not done by then never
// will be.
constexpr unsigned kScanSeconds = 60;
// Set for this program started again only to scan.
constexpr char kScanVariable[] = "VANU_SCAN_MEDIA_PLUGINS";

void keep_registry_apart(const std::string& identifier) {
  const GCharPtr folder(
      g_build_filename(g_get_user_cache_dir(), identifier.c_str(), "gstreamer-1.0", nullptr));
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
    return;  // GStreamer's shared registry still works, only slower
  }
  const GCharPtr registry(g_build_filename(folder.get(), "registry.bin", nullptr));
  g_setenv("GST_REGISTRY", registry.get(), FALSE);
}

void reap(GPid child, gint /*status*/, gpointer /*data*/) {
  g_spawn_close_pid(child);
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

void scan_media_plugins_ahead() {
  const GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) {
    return;
  }
  // A program of its own rather than a fork of this one, whose other threads
  // may hold locks that the scan would then wait for in the child for ever.
  gchar* argv[] = {program.get(), nullptr};
  gchar** environment = g_environ_setenv(g_get_environ(), kScanVariable, "1", TRUE);
  GPid child = 0;
  if (g_spawn_async(nullptr, argv, environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &child,
                    nullptr)) {
    g_child_watch_add(child, reap, nullptr);
  }
  g_strfreev(environment);
}

void scan_media_plugins_if_asked() {
  if (g_getenv(kScanVariable) == nullptr) {
    return;
  }
  alarm(kScanSeconds);
  setpriority(PRIO_PROCESS, 0, 10);
  gst_init_check(nullptr, nullptr, nullptr);
  _exit(0);
}

}  // namespace shell::gtk
