// A GTK message box: non-modal, without a parent, answered through a callback.
#pragma once

#include <functional>

#include "shell/base/message_dialogs.h"

namespace shell::gtk {

// Main thread. `answered` runs once on the main loop with true for OK; it is
// dropped unrun if the dialog goes away unanswered.
void open_message_dialog(const MessageDialog& dialog, std::function<void(bool ok)> answered);

}  // namespace shell::gtk
