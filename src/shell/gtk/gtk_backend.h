// The GTK 3 + WebKitGTK backend: GTK's main loop, the program's one instance
// on the desktop with its profile, one engine context shared by every view,
// and shell windows built on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/gtk/desktop_application.h"
#include "shell/gtk/engine_sandbox.h"
#include "shell/gtk/view_labels.h"
#include "shell/gtk/web_context.h"
#include "shell/os/profile_lock.h"
#include "shell/runtime/backend.h"

namespace shell::gtk {

class GtkBackend final : public Backend {
 public:
  // Main thread, with GTK initialised, as the instance that runs on the
  // desktop and holds the profile. Its web processes run in the engine's
  // sandbox unless `sandbox` is Off.
  GtkBackend(Context context, EngineSandbox sandbox, BackendHost& host,
             DesktopApplication application, ProfileLock profile_lock);
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                      const std::string& url,
                                                      WindowObserver& observer) override;
  void post(std::function<void()> task) override;
  void show_dialog(const MessageDialog& dialog, DialogAnswer answer) override;
  void run() override;
  void quit() override;

 private:
  DesktopApplication application_;
  ProfileLock profile_lock_;  // held for the process's life
  WebContext web_context_;
  ViewLabels labels_;
  bool media_scan_asked_ = false;  // by the first window, for every view
};

}  // namespace shell::gtk
