// The script that gives the packaged pages `window.__VANU__`, aimed at the
// address this platform's bridge listens on.
#pragma once

#include <string>

namespace shell {

std::string page_bridge_script();

}  // namespace shell
