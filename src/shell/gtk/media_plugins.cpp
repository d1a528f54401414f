#include "shell/gtk/media_plugins.h"

#include <glib.h>
#include <gst/gst.h>
#include <sched.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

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

// In the child, before its exec: loading the program's libraries is most of
// the scan's work when the registry is current, and at the normal priority
// it took the processors from the splash's first frame (some 0.1 s on two
// cores). The scan runs only on time no other process wants.
void run_when_idle(gpointer /*unused*/) {
  const sched_param param{};
  sched_setscheduler(0, SCHED_IDLE, &param);
}

void scan_now() {
  const GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) {
    return;
  }
  // A program of its own rather than a fork of this one, whose other threads
  // may hold locks that the scan would then wait for in the child for ever.
  gchar* argv[] = {program.get(), nullptr};
  gchar** environment = g_environ_setenv(g_get_environ(), kScanVariable, "1", TRUE);
  GPid child = 0;
  if (g_spawn_async(nullptr, argv, environment, G_SPAWN_DO_NOT_REAP_CHILD, run_when_idle, nullptr,
                    &child, nullptr)) {
    g_child_watch_add(child, reap, nullptr);
  }
  g_strfreev(environment);
}

void scan_after_load(WebKitWebView* view, WebKitLoadEvent event, gpointer /*unused*/) {
  if (event != WEBKIT_LOAD_FINISHED) {
    return;
  }
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(scan_after_load), nullptr);
  scan_now();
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

void scan_media_plugins_after_first_load(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(scan_after_load), nullptr);
}

void scan_media_plugins_if_asked() {
  if (g_getenv(kScanVariable) == nullptr) {
    return;
  }
  alarm(kScanSeconds);
  gst_init_check(nullptr, nullptr, nullptr);
  _exit(0);
}

}  // namespace shell::gtk
