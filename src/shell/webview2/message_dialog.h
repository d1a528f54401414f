// The system's message box, without an owner window.
#pragma once

#include "shell/base/message_dialogs.h"

namespace shell::webview2 {

// Blocks only the calling thread until the user answers; true only for OK.
// Cancel, Escape and the title-bar button give false.
bool show_message_box(const MessageDialog& dialog);

}  // namespace shell::webview2
