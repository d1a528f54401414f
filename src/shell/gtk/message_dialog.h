// A GTK message box without a parent: non-modal and answered through a
// callback, or, before the main loop runs, waited for.
#pragma once

#include <functional>

#include "shell/base/message_dialogs.h"

namespace shell::gtk {

// Main thread. `answered` runs once on the main loop with true for OK; it is
// dropped unrun if the dialog goes away unanswered.
void open_message_dialog(const MessageDialog& dialog, std::function<void(bool ok)> answered);

// Main thread, while the main loop does not run: shows the dialog and returns
// once it has been answered or closed.
void run_message_dialog(const MessageDialog& dialog);

}  // namespace shell::gtk
