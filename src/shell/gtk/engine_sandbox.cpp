#include "shell/gtk/engine_sandbox.h"

#include <glib.h>

#include <cstdio>
#include <optional>
#include <utility>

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

SandboxProbe SandboxProbe::start() {
  GError* error = nullptr;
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
  const GCharPtr trimmed(g_strstrip(g_strndup(text, size)));
  return std::string(kProbe[0]) +
         " failed: " + (*trimmed.get() != '\0' ? trimmed.get() : "no message");
}

void hold_engine_sandbox_switch() {
  if (!unsandboxed_allowed()) g_unsetenv(kEngineSwitch);
}

Result<EngineSandbox> choose_engine_sandbox(
    SandboxProbe probe, const std::string& product_name,
    const std::function<void(std::string_view)>& debug_log) {
  if (g_getenv(kEngineSwitch) != nullptr) {
    say(std::string("sandbox OFF: ") + kEngineSwitch + " turns the engine's sandbox off, as " +
            kAllowVariable + "=1 allows",
        debug_log);
    return EngineSandbox::Off;
  }
  const std::optional<std::string> failure = probe.failure();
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
