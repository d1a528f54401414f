/*
 * Answers a page's calls for application facts, the calling window's title and message boxes. A
 * call's name is looked up in one fixed table, whose entry holds both the function to run and the
 * set that grants it, so the grant lookup and the dispatch agree on which names exist. The
 * function answers through the call's responder, at once or, for a message box, from a callback. A
 * false result means the responder has not been used.
 */
#include "shell/bridge/shell_operations.h"

#include <algorithm>
#include <array>
#include <utility>

namespace shell {
namespace {

using Responder = std::shared_ptr<CallResponder>;

struct Services {
  Identity identity;
  WindowTitle window_title;
  ShowDialog show_dialog;
};

// A call seen by an operation: its arguments as a JSON object (bytes give none).
struct OperationCall {
  // These are borrowed and last only while the operation runs; work that finishes later must copy
  // what it needs, as show_message does with the responder.
  const std::string& command;
  const nlohmann::json& args;
  const std::string& window_label;
  const Responder& responder;
};

// An optional string field: absent or null gives `fallback`.
Result<std::string> optional_string(const OperationCall& call, std::string_view key,
                                    std::string fallback) {
  // On JSON that is not an object, find gives end(), so a bare array or number counts as having no
  // such field.
  const auto found = call.args.find(key);
  if (found == call.args.end() || found->is_null()) return fallback;
  return string_field(call.command, call.args, key);
}

// {message, title, kind: info|warning|error, buttons: Ok|OkCancel}
Result<MessageDialog> message_dialog(const OperationCall& call, const std::string& default_title) {
  auto message = string_field(call.command, call.args, "message");
  if (!message) return message.error();
  MessageDialog dialog;
  dialog.message = std::move(message).value();
  auto title = optional_string(call, "title", default_title);
  if (!title) return title.error();
  dialog.title = std::move(title).value();
  auto kind = optional_string(call, "kind", "info");
  if (!kind) return kind.error();
  // Kind and buttons are matched exactly, case included: "Warning" is refused, while "info" and
  // "Ok" leave the dialog's initial values as they are.
  if (kind.value() == "warning") {
    dialog.kind = MessageDialog::Kind::Warning;
  } else if (kind.value() == "error") {
    dialog.kind = MessageDialog::Kind::Error;
  } else if (kind.value() != "info") {
    return invalid_arguments(
        call.command, "kind",
        "unknown kind `" + kind.value() + "`, expected info, warning or error");
  }
  auto buttons = optional_string(call, "buttons", "Ok");
  if (!buttons) return buttons.error();
  if (buttons.value() == "OkCancel") {
    dialog.buttons = MessageDialog::Buttons::OkCancel;
  } else if (buttons.value() != "Ok") {
    return invalid_arguments(call.command, "buttons",
                             "unknown buttons `" + buttons.value() + "`, expected Ok or OkCancel");
  }
  return dialog;
}

bool app_name(const Services& services, const OperationCall& call) {
  call.responder->resolve(services.identity.product_name);
  return true;
}

bool app_version(const Services& services, const OperationCall& call) {
  call.responder->resolve(version_text(services.identity.version));
  return true;
}

bool app_identifier(const Services& services, const OperationCall& call) {
  call.responder->resolve(services.identity.identifier);
  return true;
}

bool window_title(const Services& services, const OperationCall& call) {
  const auto title = services.window_title(call.window_label);
  if (title) {
    call.responder->resolve(*title);
  } else {
    // An unknown label is still an answered call, hence true below; false would report the
    // operation itself as missing.
    call.responder->reject("window not found");
  }
  return true;
}

// The box goes up on the next turn of the loop; the page's promise is
// answered when the user answers, and the loop never waits for that.
bool show_message(const Services& services, const OperationCall& call) {
  // Leaves before the responder is touched, so the caller can still answer. The name stays in the
  // table, so operation_set_of goes on giving its set.
  if (!services.show_dialog) return false;
  auto dialog = message_dialog(call, services.identity.product_name);
  if (!dialog) {
    call.responder->reject(dialog.error().message);
    return true;
  }
  // The lambda holds its own share of the responder, which keeps it alive after this call's
  // references are gone.
  services.show_dialog(dialog.value(),
                       [responder = call.responder](bool ok) { responder->resolve(ok); });
  return true;
}

struct Operation {
  std::string_view name;
  OperationSet set;
  // True once the operation has answered or arranged to; false leaves the responder unused.
  bool (*run)(const Services& services, const OperationCall& call);
};

// Every operation the shell has, and the set that grants it; a name missing
// here does not exist, whatever a grant says.
constexpr std::array kOperations = {
    Operation{"shell.app.name", OperationSet::CoreDefault, app_name},
    Operation{"shell.app.version", OperationSet::CoreDefault, app_version},
    Operation{"shell.app.identifier", OperationSet::CoreDefault, app_identifier},
    Operation{"shell.window.title", OperationSet::CoreDefault, window_title},
    Operation{"shell.dialog.message", OperationSet::DialogDefault, show_message},
};

const Operation* find_operation(std::string_view name) {
  const auto found = std::ranges::find(kOperations, name, &Operation::name);
  return found != kOperations.end() ? &*found : nullptr;
}

}  // namespace

std::optional<OperationSet> operation_set_of(std::string_view name) {
  const Operation* operation = find_operation(name);
  if (operation == nullptr) return std::nullopt;
  return operation->set;
}

std::string version_text(const Version& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  // Each sign comes only with its part: 1.2.3 with pre-release beta.1 and build 7 gives
  // 1.2.3-beta.1+7, without them 1.2.3.
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

ShellOperations make_shell_operations(Identity identity, WindowTitle window_title,
                                      ShowDialog show_dialog) {
  return [services = Services{std::move(identity), std::move(window_title),
                              std::move(show_dialog)}](const Call& call) -> bool {
    const Operation* operation = find_operation(call.command);
    if (operation == nullptr) return false;
    const auto* args = std::get_if<nlohmann::json>(&call.arguments);
    // Used when the arguments are not JSON; it must outlive run, which sees it by reference.
    const nlohmann::json none = nlohmann::json::object();
    return operation->run(services,
                          {call.command, args ? *args : none, call.window_label, call.responder});
  };
}

}  // namespace shell
