#include "shell/gtk/engine_sandbox.h"

#include <glib.h>

#include <cstdio>
#include <optional>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/message_dialog.h"

namespace shell::gtk {
namespace {

constexpr char kAllowVariable[] = "VANU_ALLOW_UNSANDBOXED";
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

// Nothing when the sandbox starts, otherwise what bubblewrap said.
std::optional<std::string> probe_failure() {
  gchar* error_output = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool ran =
      g_spawn_sync(nullptr, const_cast<gchar**>(kProbe), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                   nullptr, nullptr, nullptr, &error_output, &status, &error);
  const GCharPtr said(error_output);
  if (!ran) {
    std::string reason = std::string(kProbe[0]) + " could not be run: " + error->message;
    g_error_free(error);
    return reason;
  }
  if (g_spawn_check_wait_status(status, nullptr)) {
    return std::nullopt;
  }
  std::string reason = said && *said.get() != '\0' ? g_strstrip(said.get()) : "no message";
  return std::string(kProbe[0]) + " failed: " + reason;
}

bool unsandboxed_allowed() {
  return g_strcmp0(g_getenv(kAllowVariable), "1") == 0;
}

void say(const std::string& line, const std::function<void(std::string_view)>& debug_log) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (debug_log) debug_log(line);
}

// No window and no main loop exist yet.
void show_refusal(const std::string& product_name, const std::string& reason) {
  const MessageDialog dialog{
      .message = product_name + "无法启动网页引擎的沙盒，因此不会打开。\n\n" + reason +
                 "\n\n此系统可能不允许普通用户创建命名空间（某些容器和加固的内核）。"
                 "如确实要在没有沙盒的情况下运行（网页进程将能读取您的所有文件），"
                 "请设置环境变量 " +
                 kAllowVariable + "=1 后再启动。",
      .title = "Error",
      .kind = MessageDialog::Kind::Error,
      .buttons = MessageDialog::Buttons::Ok,
  };
  run_message_dialog(dialog);
}

}  // namespace

void hold_engine_sandbox_switch() {
  if (!unsandboxed_allowed()) g_unsetenv(kEngineSwitch);
}

Result<EngineSandbox> choose_engine_sandbox(
    const std::string& product_name, const std::function<void(std::string_view)>& debug_log) {
  if (g_getenv(kEngineSwitch) != nullptr) {
    say(std::string("sandbox OFF: ") + kEngineSwitch + " turns the engine's sandbox off, as " +
            kAllowVariable + "=1 allows",
        debug_log);
    return EngineSandbox::Off;
  }
  const std::optional<std::string> failure = probe_failure();
  if (!failure) {
    return EngineSandbox::On;
  }
  const std::string reason = "the engine's sandbox cannot start: " + *failure;
  if (unsandboxed_allowed()) {
    say(std::string("sandbox OFF: ") + reason + "; running without it, as " + kAllowVariable +
            "=1 asks",
        debug_log);
    return EngineSandbox::Off;
  }
  say(std::string("sandbox ERR: ") + reason + "; set " + kAllowVariable + "=1 to run without it",
      debug_log);
  show_refusal(product_name, *failure);
  return Error{reason};
}

}  // namespace shell::gtk
