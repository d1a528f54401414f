#include "shell/gtk/engine_renderer.h"

#include <glib.h>

namespace shell::gtk {
namespace {

bool has_render_node() {
  GDir* devices = g_dir_open("/dev/dri", 0, nullptr);
  if (devices == nullptr) {
    return false;
  }
  bool found = false;
  while (const char* name = g_dir_read_name(devices)) {
    if (g_str_has_prefix(name, "renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(devices);
  return found;
}

}  // namespace

void choose_engine_renderer() {
  if (!has_render_node()) {
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  }
}

}  // namespace shell::gtk
