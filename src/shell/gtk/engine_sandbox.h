// The engine's sandbox (bubblewrap) on this system: its trial run, and the
// core's choice (shell/sandbox/sandbox_choice.h) carried out.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/base/result.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/sandbox/sandbox_choice.h"

namespace shell::gtk {

// The engine turns its sandbox off, without a word, when its own variable
// WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set; without the user's leave
// the variable is taken out of the environment. Call before anything starts a
// thread or a web process.
void hold_engine_sandbox_switch();

// Bubblewrap run with the namespaces that the engine asks for every web
// process: it fails where the engine's launch would. Started early, it runs
// beside GTK's start (some 20 ms that the splash would otherwise wait for).
class SandboxProbe {
 public:
  static SandboxProbe start();

  // Waits for the probe: nothing when the sandbox starts, otherwise what
  // bubblewrap said. Ask once. A probe never asked is reaped by GLib.
  std::optional<std::string> failure();

 private:
  SandboxProbe(GObjectPtr<GSubprocess> bubblewrap, std::string not_run);
  GObjectPtr<GSubprocess> bubblewrap_;  // none when it could not be run,
  std::string not_run_;                 // for this reason
};

// Main thread, GTK initialised, before any web process. The choice's notice
// goes to standard error and to `debug_log`; a refusal is shown in an "Error"
// dialog, and once that is closed its error is returned.
Result<EngineSandbox> choose_engine_sandbox(SandboxProbe probe, const std::string& product_name,
                                            const std::function<void(std::string_view)>& debug_log);

}  // namespace shell::gtk
