#include "shell/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include "shell/base/callback_boundary.h"
#include "shell/gtk/engine_renderer.h"
#include "shell/gtk/icon_pixbuf.h"
#include "shell/gtk/media_plugins.h"
#include "shell/gtk/message_dialog.h"
#include "shell/gtk/shell_window.h"

namespace shell {

Result<std::unique_ptr<Backend>> create_backend(Context context, BackendHost& host) {
  // The engine's environment, set while nothing has started a thread or a web
  // process that would read it.
  gtk::offer_media_plugins(context.config.identity.identifier);
  gtk::choose_engine_renderer();
  gtk::scan_media_plugins_ahead();
  // GTK names every window after the program: the Wayland app id and the X11
  // WM_CLASS. Desktops find the desktop entry, and with it the icon, by them.
  g_set_prgname(context.config.identity.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display =
        gdk_get_display_arg_name() ? gdk_get_display_arg_name() : g_getenv("DISPLAY");
    return Error{std::string("cannot open display") + (display ? std::string(": ") + display : "")};
  }
  return std::unique_ptr<Backend>(new gtk::GtkBackend(std::move(context), host));
}

namespace gtk {
namespace {

using Task = std::function<void()>;

gboolean run_posted(gpointer task) {
  at_callback_boundary("main-loop task", [task] { (*static_cast<Task*>(task))(); });
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer task) {
  at_callback_boundary("main-loop task", [task] { delete static_cast<Task*>(task); });
}

}  // namespace

GtkBackend::GtkBackend(Context context, BackendHost& host)
    : web_context_(context.config.identity.identifier, std::move(context.assets)) {
  // Before any window: every window built without an icon of its own shows it.
  set_default_window_icon(context.default_window_icon);
  web_context_.serve_bridge(labels_, host);
}

Result<std::unique_ptr<NativeWindow>> GtkBackend::create_window(const WindowSpec& spec,
                                                                const std::string& url,
                                                                WindowObserver& observer) {
  return std::unique_ptr<NativeWindow>(
      std::make_unique<ShellWindow>(web_context_, labels_, spec, url, observer));
}

void GtkBackend::post(Task task) {
  // The default context is the main loop's; the source owns the task.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new Task(std::move(task)), free_posted);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void GtkBackend::show_dialog(const MessageDialog& dialog, std::function<void(bool ok)> answered) {
  open_message_dialog(dialog, std::move(answered));
}

void GtkBackend::run() {
  gtk_main();
}

void GtkBackend::quit() {
  gtk_main_quit();
}

}  // namespace gtk
}  // namespace shell
