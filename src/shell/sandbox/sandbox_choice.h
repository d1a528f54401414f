// Whether the engine's web processes run in its sandbox, decided once before
// the first of them starts, from what the backend found: the user's leave to
// run without it (VANU_ALLOW_UNSANDBOXED=1), the engine's own switch that turns
// it off, and whether a trial run of the sandbox failed. The sandbox needs
// namespaces that some containers and hardened kernels refuse to unprivileged
// users; there the program runs without it only with the user's leave, and
// says so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/base/message_dialogs.h"

namespace shell {

enum class EngineSandbox { On, Off };

// The variable by which the user allows a start without the sandbox.
inline constexpr char kAllowUnsandboxedVariable[] = "VANU_ALLOW_UNSANDBOXED";

// Whether the variable's value (null when unset) gives that leave: "1" only.
bool unsandboxed_allowed(const char* allow_value);

struct SandboxFacts {
  const char* allow_value = nullptr;           // the variable above, null when unset
  std::optional<std::string> engine_switch{};  // the engine's own off switch, named, when set
  std::optional<std::string> trial_failure{};  // what a trial run said, when the sandbox failed
};

// The program does not start: the dialog that says why, and the error the
// start ends on once it is closed.
struct SandboxRefusal {
  MessageDialog dialog;
  std::string error;
};

struct SandboxChoice {
  EngineSandbox sandbox = EngineSandbox::On;
  // The line for standard error and the debug log; empty when all is well.
  std::string notice{};
  std::optional<SandboxRefusal> refusal{};
};

SandboxChoice choose_engine_sandbox(const SandboxFacts& facts, std::string_view product_name);

}  // namespace shell
