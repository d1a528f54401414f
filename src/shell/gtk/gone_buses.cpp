#include "shell/gtk/gone_buses.h"

#include <glib.h>

#include <string>

#include "shell/start_checks/bus_address.h"

namespace shell::gtk {
namespace {

struct NamedBus {
  const char* variable;
  const char* goes_without;
};

constexpr NamedBus kBuses[] = {
    {"DBUS_SESSION_BUS_ADDRESS",
     "the desktop's media controls and the hand-over to a running "
     "program go without the session bus"},
    {"AT_SPI_BUS_ADDRESS", "accessibility goes without that bus"},
};

bool socket_exists(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

}  // namespace

void drop_gone_buses(const std::function<void(std::string_view)>& debug_log) {
  for (const NamedBus& bus : kBuses) {
    const gchar* address = g_getenv(bus.variable);
    if (address == nullptr || !bus_is_gone(address, socket_exists)) continue;
    const std::string line = std::string("bus ERR: ") + bus.variable +
                             " names a bus that is gone (" + address + "); " + bus.goes_without;
    g_unsetenv(bus.variable);
    if (debug_log) debug_log(line);
  }
}

}  // namespace shell::gtk
