// D-Bus addresses as the environment and the desktop give them, and whether a
// bus so named is gone. The engine's sandbox binds the folder of each bus's
// socket for its D-Bus proxy, and bubblewrap refuses a folder that is gone,
// which ends the program at start; without that bus only what needs it goes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The socket files an address names: the value of each "unix:path=" entry,
// unescaped. Entries of other kinds (an abstract socket, TCP) name none.
std::vector<std::string> bus_socket_paths(std::string_view address);

// True when every entry of `address` is a socket file that `exists` does not
// find: nothing in it can be reached. An address with an entry of another
// kind is not judged here.
bool bus_is_gone(std::string_view address, const std::function<bool(const std::string&)>& exists);

// The accessibility bus's address when the one the desktop offers is gone: a
// bus that nothing can answer at, since nothing listens on TCP port 0, so that
// no one can take its place. Set in the environment, it keeps the toolkit and
// the engine from asking the desktop again and finding the gone one.
inline constexpr std::string_view kNoAccessibilityBus = "tcp:host=127.0.0.1,port=0";

}  // namespace shell
