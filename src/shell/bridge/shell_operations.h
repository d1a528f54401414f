// The shell's own operations that the packaged pages reach through the page
// bridge once the access grant allows them. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/invoke.h"
#include "shell/runtime/context.h"
#include "shell/runtime/message_dialog_service.h"

namespace shell {

// Runs one of the shell's operations; false when the shell cannot run it.
using ShellOperations = std::function<bool(const std::string& command, const nlohmann::json& args,
                                           const std::string& window_label,
                                           std::shared_ptr<InvokeResponder> responder)>;

// The set that grants the shell's operation `name`; none when the shell has no
// such operation.
std::optional<PermissionSet> granting_set(std::string_view name);

// The title of the shell window labelled so, if there is one.
using WindowTitle = std::function<std::optional<std::string>(const std::string& label)>;

// Answers the application's name, version and identifier from `identity`, the
// calling window's title, and message boxes when `dialogs` is given (it must
// then outlive the operations). Every other name is not handled.
ShellOperations make_shell_operations(Identity identity, WindowTitle window_title,
                                      MessageDialogService* dialogs);

// MAJOR.MINOR.PATCH[-PRE][+BUILD]
std::string version_text(const Version& version);

}  // namespace shell
