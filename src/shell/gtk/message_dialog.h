// A GTK message box without a parent: non-modal and answered through a
// callback, or, before the main loop runs, waited for.
#pragma once

#include "shell/base/message_dialogs.h"
#include "shell/runtime/dialog_answer.h"

namespace shell::gtk {

// Main thread. `answer` is given on the main loop: true for OK, false for
// anything else, or when the dialog goes away unanswered.
void open_message_dialog(const MessageDialog& dialog, DialogAnswer answer);

// Main thread, while the main loop does not run: shows the dialog and returns
// once it has been answered or closed.
void run_message_dialog(const MessageDialog& dialog);

}  // namespace shell::gtk
