// The shell's own operations that the packaged pages reach through the page
// bridge once the access grant allows them. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/base/message_dialogs.h"
#include "shell/bridge/access_grant.h"
#include "shell/bridge/call.h"

namespace shell {

// Runs one of the shell's operations; false when the shell has no such operation.
using ShellOperations = std::function<bool(const Call& call)>;

// The set that grants the shell's operation `name`; none when the shell has no
// such operation.
std::optional<OperationSet> operation_set_of(std::string_view name);

// The title of the shell window labelled so, if there is one.
using WindowTitle = std::function<std::optional<std::string>(const std::string& label)>;

// Puts a message box up without blocking; `answered` runs once, true for OK.
using ShowDialog =
    std::function<void(const MessageDialog& dialog, std::function<void(bool ok)> answered)>;

// Answers the application's name, version and identifier from `identity`, the
// calling window's title, and message boxes when `show_dialog` is given. Every
// other name is not handled.
ShellOperations make_shell_operations(Identity identity, WindowTitle window_title,
                                      ShowDialog show_dialog);

// MAJOR.MINOR.PATCH[-PRE][+BUILD]
std::string version_text(const Version& version);

}  // namespace shell
