#include "shell/gtk/desktop_application.h"

#include "shell/base/callback_boundary.h"

namespace shell::gtk {
namespace {

// A later start's activation, on the running instance. GtkApplication has
// already taken the launcher's startup id, with its time, from the request,
// so the window manager lets the window take the focus.
void on_activate(GtkApplication* application, gpointer /*unused*/) {
  at_callback_boundary("a later start's hand-over", [application] {
    if (GtkWindow* window = gtk_application_get_active_window(application)) {
      gtk_window_present(window);
    }
  });
}

}  // namespace

Result<DesktopApplication> DesktopApplication::register_on_session_bus(
    const std::string& identifier) {
  GObjectPtr<GtkApplication> application(
      gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GError* failure = nullptr;
  if (!g_application_register(G_APPLICATION(application.get()), nullptr, &failure)) {
    const GErrorPtr owned(failure);
    return Error{std::string("cannot register on the session bus: ") + owned->message};
  }
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), nullptr);
  return DesktopApplication(std::move(application));
}

DesktopApplication::DesktopApplication(GObjectPtr<GtkApplication> application)
    : application_(std::move(application)) {}

bool DesktopApplication::is_remote() const {
  return g_application_get_is_remote(G_APPLICATION(application_.get()));
}

bool DesktopApplication::on_session_bus() const {
  return g_application_get_dbus_connection(G_APPLICATION(application_.get())) != nullptr;
}

void DesktopApplication::hand_over() const {
  GApplication* application = G_APPLICATION(application_.get());
  g_application_activate(application);
  // The request is sent without waiting for the answer; it must have left
  // before the process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
}

void DesktopApplication::add_window(GtkWidget* window) const {
  gtk_application_add_window(application_.get(), GTK_WINDOW(window));
}

}  // namespace shell::gtk
