// The native side's diagnostic log: one line per message, appended to
// vanu_debug.log in the user's profile directory.
#pragma once

#include <string_view>

namespace vanu {

// Opens, appends and closes on every call, so each line is in the system's
// hands when the call returns. Never reports a failure: a message that cannot
// be written is dropped.
void DebugLog(std::string_view message);

}  // namespace vanu
