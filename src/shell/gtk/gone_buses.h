// Buses that the environment names but that are gone: a session bus address
// left in a terminal multiplexer that outlived its login, an accessibility
// bus address from before the accessibility service restarted. The engine's
// sandbox binds each bus's socket folder for its D-Bus proxy, and a folder
// that is gone ends the program at start; without the address, the program
// runs with the sandbox on and goes without only what needs that bus.
#pragma once

#include <functional>
#include <string_view>

namespace shell::gtk {

// Call before GTK, GIO or the engine read the environment. Takes each gone
// bus's address out of it and says so in one line of `debug_log`.
void drop_gone_buses(const std::function<void(std::string_view)>& debug_log);

}  // namespace shell::gtk
