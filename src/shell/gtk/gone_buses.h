// Buses that are gone: a session bus address left in a terminal multiplexer
// that outlived its login, an accessibility bus from before the accessibility
// service restarted, named in the environment or by the session bus's
// accessibility bus launcher. The engine's sandbox binds each bus's socket
// folder for its D-Bus proxy, and a folder that is gone ends the program at
// start; without that bus the program runs with the sandbox on and goes
// without only what needs it. A stale session bus socket that the runtime
// folder holds refuses at once, and the engine survives it; so does an
// accessibility bus on the X root window, which the engine does not read.
#pragma once

#include <functional>
#include <string_view>

namespace shell::gtk {

// Call before GTK or the engine read the environment. Takes a gone session
// bus's address out of it, replaces a gone accessibility bus's with one that
// nothing answers at, and says so in one line of `debug_log` for each.
void drop_gone_buses(const std::function<void(std::string_view)>& debug_log);

}  // namespace shell::gtk
