#include "shell/gtk/engine_renderer.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

// One the user may open: a node of a group the user is not in is no GPU to
// the engine either.
bool has_render_node() {
  GDir* devices = g_dir_open("/dev/dri", 0, nullptr);
  if (devices == nullptr) {
    return false;
  }
  bool found = false;
  while (const char* name = g_dir_read_name(devices)) {
    const GCharPtr node(g_build_filename("/dev/dri", name, nullptr));
    if (g_str_has_prefix(name, "renderD") && g_access(node.get(), R_OK | W_OK) == 0) {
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
