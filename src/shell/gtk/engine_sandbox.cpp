/*
 * Tries bubblewrap out early and turns the outcome, with two environment variables, into a
 * decision on the engine's sandbox. start() launches the process without waiting; failure() waits
 * for it and gives its message. choose_engine_sandbox() gathers these facts, lets the core decide
 * and carries out the result. With hold_engine_sandbox_switch() called first, an engine switch
 * still set by then is one the user allowed.
 */
#include "shell/gtk/engine_sandbox.h"

#include <glib.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/message_dialog.h"

namespace shell::gtk {
namespace {

constexpr char kEngineSwitch[] = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// The engine runs the bubblewrap it was built with, Debian's, and asks it for
// these namespaces for every web process; a probe with the same program and
// the same namespaces fails where the engine's launch would.
constexpr const char* kProbe[] = {"/usr/bin/bwrap",
                                  "--unshare-ipc",
                                  "--unshare-net",
                                  "--unshare-pid",
                                  "--unshare-uts",
                                  "--die-with-parent",
                                  "--ro-bind",
                                  "/",
                                  "/",
                                  "--proc",
                                  "/proc",
                                  "--dev",
                                  "/dev",
                                  "true",
                                  nullptr};

}  // namespace

SandboxProbe SandboxProbe::start() {
  GError* error = nullptr;
  // Standard error is piped because failure() quotes bubblewrap's own message. A failed launch
  // gives a null pointer and sets the error, whose text the object then carries in place of a
  // process.
  GObjectPtr<GSubprocess> bubblewrap(
      g_subprocess_newv(kProbe,
                        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                      G_SUBPROCESS_FLAGS_STDERR_PIPE),
                        &error));
  const GErrorPtr failed(error);
  return SandboxProbe(std::move(bubblewrap), failed ? failed->message : "");
}

SandboxProbe::SandboxProbe(GObjectPtr<GSubprocess> bubblewrap, std::string not_run)
    : bubblewrap_(std::move(bubblewrap)), not_run_(std::move(not_run)) {}

std::optional<std::string> SandboxProbe::failure() {
  if (!bubblewrap_) {
    return std::string(kProbe[0]) + " could not be run: " + not_run_;
  }
  GBytes* output = nullptr;
  GError* error = nullptr;
  // Blocks until the process has ended and its standard error is read to the end, so the exit
  // status below is final.
  if (!g_subprocess_communicate(bubblewrap_.get(), nullptr, nullptr, nullptr, &output, &error)) {
    const GErrorPtr failed(error);
    return std::string(kProbe[0]) + " could not be run: " + failed->message;
  }
  const GBytesPtr said(output);
  if (g_subprocess_get_successful(bubblewrap_.get())) {
    return std::nullopt;
  }
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(said.get(), &size));
  // GBytes has no terminating null, hence the copy of exactly size characters; g_strstrip trims it
  // in place and returns the same pointer, so it can still be freed. "bwrap: denied\n" ends as
  // "/usr/bin/bwrap failed: bwrap: denied".
  const GCharPtr trimmed(g_strstrip(g_strndup(text, size)));
  return std::string(kProbe[0]) +
         " failed: " + (*trimmed.get() != '\0' ? trimmed.get() : "no message");
}

void hold_engine_sandbox_switch() {
  if (!unsandboxed_allowed(g_getenv(kAllowUnsandboxedVariable))) g_unsetenv(kEngineSwitch);
}

Result<EngineSandbox> choose_engine_sandbox(
    SandboxProbe probe, const std::string& product_name,
    const std::function<void(std::string_view)>& debug_log) {
  // The wait for the probe happens here, in failure(). The engine's switch is passed on by name,
  // not by value.
  const SandboxFacts facts{
      .allow_value = g_getenv(kAllowUnsandboxedVariable),
      .engine_switch =
          g_getenv(kEngineSwitch) ? std::optional<std::string>(kEngineSwitch) : std::nullopt,
      .trial_failure = probe.failure(),
  };
  const SandboxChoice choice = shell::choose_engine_sandbox(facts, product_name);
  if (!choice.notice.empty()) {
    std::fprintf(stderr, "%s\n", choice.notice.c_str());
    std::fflush(stderr);
    if (debug_log) debug_log(choice.notice);
  }
  if (!choice.refusal) {
    return choice.sandbox;
  }
  // No window and no main loop exist yet.
  run_message_dialog(choice.refusal->dialog);
  return Error{choice.refusal->error};
}

}  // namespace shell::gtk
