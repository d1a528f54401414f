#include "shell/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include <cerrno>

#include "shell/base/callback_boundary.h"
#include "shell/gtk/engine_renderer.h"
#include "shell/gtk/engine_sandbox.h"
#include "shell/gtk/gone_buses.h"
#include "shell/gtk/icon_pixbuf.h"
#include "shell/gtk/media_plugins.h"
#include "shell/gtk/message_dialog.h"
#include "shell/gtk/profile_folders.h"
#include "shell/gtk/profile_stores.h"
#include "shell/gtk/shell_window.h"
#include "shell/start_checks/second_start.h"

namespace shell {
namespace {

// One engine per profile, also where the session bus cannot tell: the second
// engine is refused, with a word to the user in the "Error" dialog first.
// The folder is made by then (make_profile_folders).
Result<ProfileLock> lock_profile(const Identity& identity, bool on_session_bus) {
  const gtk::GCharPtr folder(
      g_build_filename(g_get_user_data_dir(), identity.identifier.c_str(), nullptr));
  auto lock = ProfileLock::take(folder.get());
  if (!lock) {
    return Error{"cannot lock the profile: " + lock.error().message};
  }
  if (lock.value()) {
    return std::move(*std::move(lock).value());
  }
  gtk::run_message_dialog({.message = already_running_text(identity.product_name, folder.get()),
                           .title = "Error",
                           .kind = MessageDialog::Kind::Error});
  return Error{"another vanu runs on this profile and holds " + ProfileLock::path_in(folder.get()) +
               (on_session_bus ? ", in another session"
                               : "; without a session bus this start cannot hand over to it")};
}

}  // namespace

Result<BackendStart> create_backend(Context context, BackendHost& host) {
  gtk::scan_media_plugins_if_asked();
  const Identity& identity = context.config.identity;
  // The engine's environment, set while nothing has started a thread or a web
  // process that would read it.
  gtk::offer_media_plugins(identity.identifier);
  gtk::choose_engine_renderer();
  gtk::hold_engine_sandbox_switch();
  gtk::drop_gone_buses(context.debug_log);
  auto sandbox_probe = gtk::SandboxProbe::start();
  // GTK names every window after the program: the Wayland app id and the X11
  // WM_CLASS. Desktops find the desktop entry, and with it the icon, by them.
  // The engine names the media controls' player on the session bus after it.
  g_set_prgname(identity.identifier.c_str());
  // No application name of its own: the engine hands it to its web processes,
  // for the desktop's media controls and the sound server, with every byte
  // past ASCII turned into "?", so that "瓦努" shows as "??????". Without one
  // they show the identifier.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display =
        gdk_get_display_arg_name() ? gdk_get_display_arg_name() : g_getenv("DISPLAY");
    return Error{std::string("cannot open display") + (display ? std::string(": ") + display : "")};
  }
  auto application = gtk::DesktopApplication::register_on_session_bus(identity.identifier);
  if (!application) {
    return application.error();
  }
  if (application.value().is_remote()) {
    application.value().hand_over();
    return BackendStart(HandedOver{});
  }
  const gtk::ProfileFolders folders = gtk::profile_folders(identity.identifier);
  if (auto made = gtk::make_profile_folders(folders, identity.product_name, context.debug_log);
      !made) {
    return made.error();
  }
  auto lock = lock_profile(identity, application.value().on_session_bus());
  if (!lock) {
    return lock.error();
  }
  gtk::set_aside_damaged_stores(folders, context.debug_log);
  auto sandbox = gtk::choose_engine_sandbox(std::move(sandbox_probe), identity.product_name,
                                            context.debug_log);
  if (!sandbox) {
    return sandbox.error();
  }
  return BackendStart(std::unique_ptr<Backend>(
      new gtk::GtkBackend(std::move(context), sandbox.value(), host, std::move(application).value(),
                          std::move(lock).value())));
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

GtkBackend::GtkBackend(Context context, EngineSandbox sandbox, BackendHost& host,
                       DesktopApplication application, ProfileLock profile_lock)
    : application_(std::move(application)),
      profile_lock_(std::move(profile_lock)),
      web_context_(context.config.identity.identifier, std::move(context.assets), sandbox) {
  // Before any window: every window built without an icon of its own shows it.
  set_default_window_icon(context.default_window_icon);
  web_context_.serve_bridge(labels_, host);
}

Result<std::unique_ptr<NativeWindow>> GtkBackend::create_window(const WindowSpec& spec,
                                                                const std::string& url,
                                                                WindowObserver& observer) {
  auto window = std::make_unique<ShellWindow>(web_context_, labels_, spec, url, observer);
  application_.add_window(window->toplevel());
  if (!media_scan_asked_) {
    scan_media_plugins_after_first_load(window->view());
    media_scan_asked_ = true;
  }
  return std::unique_ptr<NativeWindow>(std::move(window));
}

void GtkBackend::post(Task task) {
  // The default context is the main loop's; the source owns the task.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new Task(std::move(task)), free_posted);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void GtkBackend::show_dialog(const MessageDialog& dialog, DialogAnswer answer) {
  open_message_dialog(dialog, std::move(answer));
}

void GtkBackend::run() {
  gtk_main();
}

void GtkBackend::quit() {
  gtk_main_quit();
}

}  // namespace gtk
}  // namespace shell
