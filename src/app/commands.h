// The program's own page-to-native commands.
#pragma once

#include "shell/bridge/call.h"

namespace vanu {

// Handles `log_msg`: its string argument `msg` goes to the debug log unchanged
// and the page gets null. Every other name is left to the shell.
bool handle_command(shell::Call& call);

}  // namespace vanu
