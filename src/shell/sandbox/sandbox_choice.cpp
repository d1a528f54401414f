/*
 * Turns the backend's findings into one choice. The engine's own switch is considered first, then
 * the trial run's failure, and last the user's leave, which matters here only after a failure. A
 * refusal carries both a dialog and an error built from the same failure text.
 */
#include "shell/sandbox/sandbox_choice.h"

#include <utility>

namespace shell {
namespace {

MessageDialog refusal_dialog(std::string_view product_name, const std::string& failure) {
  std::string message = std::string(product_name) + "无法启动网页引擎的沙盒，因此不会打开。\n\n" +
                        failure +
                        "\n\n此系统可能不允许普通用户创建命名空间（某些容器和加固的内核）。"
                        "如确实要在没有沙盒的情况下运行（网页进程将能读取您的所有文件），"
                        "请设置环境变量 " +
                        kAllowUnsandboxedVariable + "=1 后再启动。";
  return {.message = std::move(message),
          .title = "Error",
          .kind = MessageDialog::Kind::Error,
          .buttons = MessageDialog::Buttons::Ok};
}

}  // namespace

bool unsandboxed_allowed(const char* allow_value) {
  // The null test must come first, as a string_view cannot be built from null. The match is exact:
  // "true" or "01" gives no leave.
  return allow_value != nullptr && std::string_view(allow_value) == "1";
}

SandboxChoice choose_engine_sandbox(const SandboxFacts& facts, std::string_view product_name) {
  const std::string allow = std::string(kAllowUnsandboxedVariable) + "=1";
  // The backend takes the engine's switch out of the environment unless the
  // user allows a start without the sandbox; one still set was allowed.
  if (facts.engine_switch) {
    return {.sandbox = EngineSandbox::Off,
            .notice = "sandbox OFF: " + *facts.engine_switch +
                      " turns the engine's sandbox off, as " + allow + " allows"};
  }
  if (!facts.trial_failure) {
    // The defaults mean sandbox on, no notice and no refusal.
    return {};
  }
  const std::string reason = "the engine's sandbox cannot start: " + *facts.trial_failure;
  if (unsandboxed_allowed(facts.allow_value)) {
    return {.sandbox = EngineSandbox::Off,
            .notice = "sandbox OFF: " + reason + "; running without it, as " + allow + " asks"};
  }
  // Off here is no permission to run: `refusal` is set, so a caller must look at it before acting
  // on `sandbox`.
  return {.sandbox = EngineSandbox::Off,
          .notice = "sandbox ERR: " + reason + "; set " + allow + " to run without it",
          .refusal = SandboxRefusal{.dialog = refusal_dialog(product_name, *facts.trial_failure),
                                    .error = reason}};
}

}  // namespace shell
