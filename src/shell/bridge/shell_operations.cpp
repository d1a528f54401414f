#include "shell/bridge/shell_operations.h"

#include <memory>
#include <utility>

namespace shell {
namespace {

using Responder = std::shared_ptr<InvokeResponder>;

std::string invalid_args(const std::string& command, const std::string& key,
                         const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// An optional string field: absent or null gives `fallback`.
Result<std::string> optional_string(const std::string& command, const nlohmann::json& args,
                                    const std::string& key, std::string fallback) {
  const auto found = args.find(key);
  if (found == args.end() || found->is_null()) return fallback;
  if (!found->is_string()) {
    return Error{invalid_args(
        command, key, std::string("invalid type: ") + found->type_name() + ", expected a string")};
  }
  return found->get<std::string>();
}

// {message, title, kind: info|warning|error, buttons: Ok|OkCancel}
Result<MessageDialog> message_dialog(const std::string& command, const nlohmann::json& args,
                                     const std::string& default_title) {
  const auto bad = [&](const std::string& key, const std::string& reason) {
    return Result<MessageDialog>(Error{invalid_args(command, key, reason)});
  };
  if (!args.is_object()) return bad("message", "the arguments are not a JSON object");
  const auto message = args.find("message");
  if (message == args.end()) return bad("message", "missing required key message");
  if (!message->is_string()) {
    return bad("message",
               std::string("invalid type: ") + message->type_name() + ", expected a string");
  }
  MessageDialog dialog;
  dialog.message = message->get<std::string>();
  auto title = optional_string(command, args, "title", default_title);
  if (!title) return title.error();
  dialog.title = std::move(title).value();
  auto kind = optional_string(command, args, "kind", "info");
  if (!kind) return kind.error();
  if (kind.value() == "warning") {
    dialog.kind = MessageDialog::Kind::Warning;
  } else if (kind.value() == "error") {
    dialog.kind = MessageDialog::Kind::Error;
  } else if (kind.value() != "info") {
    return bad("kind", "unknown kind `" + kind.value() + "`, expected info, warning or error");
  }
  auto buttons = optional_string(command, args, "buttons", "Ok");
  if (!buttons) return buttons.error();
  if (buttons.value() == "OkCancel") {
    dialog.buttons = MessageDialog::Buttons::OkCancel;
  } else if (buttons.value() != "Ok") {
    return bad("buttons", "unknown buttons `" + buttons.value() + "`, expected Ok or OkCancel");
  }
  return dialog;
}

// The box goes up on the next turn of the loop; the page's promise is
// answered when the user answers, and the loop never waits for that.
void show_message(MessageDialogService& dialogs, const std::string& command,
                  const nlohmann::json& args, const std::string& default_title,
                  const Responder& responder) {
  auto dialog = message_dialog(command, args, default_title);
  if (!dialog) {
    responder->reject(dialog.error().message);
    return;
  }
  dialogs.show(dialog.value(), [responder](bool ok) { responder->resolve(ok); });
}

}  // namespace

std::string version_text(const Version& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

ShellOperations make_shell_operations(Identity identity, WindowTitle window_title,
                                      MessageDialogService* dialogs) {
  return [identity = std::move(identity), window_title = std::move(window_title), dialogs](
             const std::string& command, const nlohmann::json& args,
             const std::string& window_label, const Responder& responder) -> bool {
    if (command == "plugin:app|name") {
      responder->resolve(identity.product_name);
    } else if (command == "plugin:app|version") {
      responder->resolve(version_text(identity.version));
    } else if (command == "plugin:app|identifier") {
      responder->resolve(identity.identifier);
    } else if (command == "plugin:window|title") {
      const auto title = window_title(window_label);
      if (title) {
        responder->resolve(*title);
      } else {
        responder->reject("window not found");
      }
    } else if (command == "plugin:dialog|message" && dialogs != nullptr) {
      show_message(*dialogs, command, args, identity.product_name, responder);
    } else {
      return false;
    }
    return true;
  };
}

}  // namespace shell
