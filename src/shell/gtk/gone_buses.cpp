#include "shell/gtk/gone_buses.h"

#include <gio/gio.h>

#include <optional>
#include <string>

#include "shell/gtk/glib_ptr.h"
#include "shell/start_checks/bus_address.h"

namespace shell::gtk {
namespace {

constexpr const char* kAccessibilityBus = "AT_SPI_BUS_ADDRESS";
constexpr const char* kAccessibilityGoesWithout = "accessibility goes without that bus";

bool socket_exists(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

void say(const std::function<void(std::string_view)>& debug_log, const std::string& line) {
  if (debug_log) debug_log("bus ERR: " + line);
}

// Without the address the program still finds the session bus at
// $XDG_RUNTIME_DIR/bus, and a stale socket there refuses at once, which GIO
// and the engine survive.
void drop_gone_session_bus(const std::function<void(std::string_view)>& debug_log) {
  const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || !bus_is_gone(address, socket_exists)) return;
  const std::string line = std::string("DBUS_SESSION_BUS_ADDRESS names a bus that is gone (") +
                           address +
                           "); the desktop's media controls and the hand-over to a running "
                           "program go without the session bus";
  g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  say(debug_log, line);
}

// What the desktop's accessibility bus launcher on the session bus answers,
// or nothing where there is no session bus or no launcher. The engine asks it
// too, when the environment names no accessibility bus. Asked before the
// window exists, so a launcher that does not answer costs the start a
// moment, not D-Bus's default 25 s.
constexpr gint kLauncherPatienceMs = 2000;
std::optional<std::string> launcher_address() {
  const GObjectPtr<GDBusConnection> session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!session) return std::nullopt;
  const GVariantPtr reply(g_dbus_connection_call_sync(
      session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kLauncherPatienceMs, nullptr, nullptr));
  if (!reply) return std::nullopt;
  const gchar* address = nullptr;
  g_variant_get(reply.get(), "(&s)", &address);
  return std::string(address);
}

// An accessibility bus that is gone is replaced by one that nothing answers
// at: taken away, the toolkit and the engine would ask the launcher, which
// may still name the gone one.
void quiet_gone_accessibility_bus(const std::function<void(std::string_view)>& debug_log) {
  if (const gchar* named = g_getenv(kAccessibilityBus)) {
    if (!bus_is_gone(named, socket_exists)) return;
    say(debug_log, std::string(kAccessibilityBus) + " names a bus that is gone (" + named + "); " +
                       kAccessibilityGoesWithout);
  } else {
    const std::optional<std::string> offered = launcher_address();
    if (!offered || !bus_is_gone(*offered, socket_exists)) return;
    say(debug_log, "the session bus's accessibility bus launcher names a bus that is gone (" +
                       *offered + "); " + kAccessibilityGoesWithout);
  }
  g_setenv(kAccessibilityBus, std::string(kNoAccessibilityBus).c_str(), TRUE);
}

}  // namespace

void drop_gone_buses(const std::function<void(std::string_view)>& debug_log) {
  drop_gone_session_bus(debug_log);
  quiet_gone_accessibility_bus(debug_log);
}

}  // namespace shell::gtk
