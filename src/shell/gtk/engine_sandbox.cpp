#include "shell/gtk/engine_sandbox.h"

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
  SandboxProbe probe;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(
          nullptr, const_cast<gchar**>(kProbe), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
          nullptr, &probe.child_, nullptr, nullptr, &probe.said_fd_, &error)) {
    probe.outcome_ = std::string(kProbe[0]) + " could not be run: " + error->message;
    g_error_free(error);
    probe.child_ = 0;
  }
  return probe;
}

SandboxProbe::SandboxProbe(SandboxProbe&& other) noexcept
    : child_(std::exchange(other.child_, 0)),
      said_fd_(std::exchange(other.said_fd_, -1)),
      outcome_(std::move(other.outcome_)) {}

SandboxProbe::~SandboxProbe() {
  if (child_ != 0) failure();
}

std::optional<std::string> SandboxProbe::failure() {
  if (child_ == 0) {
    return outcome_;
  }
  // What it says first, to its end, so that it never waits on a full pipe.
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = read(said_fd_, buffer, sizeof buffer)) != 0;) {
    if (got > 0) {
      said.append(buffer, static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  close(said_fd_);
  said_fd_ = -1;
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = 0;
  if (g_spawn_check_wait_status(status, nullptr)) {
    outcome_.reset();
    return outcome_;
  }
  const GCharPtr trimmed(g_strstrip(g_strdup(said.c_str())));
  outcome_ = std::string(kProbe[0]) +
             " failed: " + (*trimmed.get() != '\0' ? trimmed.get() : "no message");
  return outcome_;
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
