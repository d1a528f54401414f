// The running application as its handle shows it: the engine context, the
// registry of shell windows and the dialog facility, shared by every clone.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "shell/app_handle.h"
#include "shell/config.h"
#include "shell/events.h"
#include "shell/gtk/bridge_scheme.h"
#include "shell/gtk/dispatcher.h"
#include "shell/gtk/message_dialogs.h"
#include "shell/gtk/shell_window.h"
#include "shell/gtk/web_context.h"
#include "shell/gtk/window_handle.h"
#include "shell/invoke.h"

namespace shell::gtk {

class ShellState final : public AppHandle, public WindowObserver, public BridgeHost {
 public:
  // Main thread, with GTK initialised.
  ShellState(Context context, CommandTable commands, bool message_dialogs);
  ShellState(const ShellState&) = delete;
  ShellState& operator=(const ShellState&) = delete;

  std::shared_ptr<Window> get_window(std::string_view label) const override;
  Result<std::shared_ptr<Window>> build_window(WindowSpec spec) override;
  MessageDialogs& dialogs() override;

  // Main thread. Every event of the loop goes to `sink` from now on.
  void set_event_sink(std::function<void(RunEvent)> sink) { event_sink_ = std::move(sink); }

  bool close_requested(const std::string& label) override;
  void destroyed(const std::string& label) override;

  std::string window_label(WebKitWebView* view) const override;
  void dispatch_bridge(BridgeRequest request, std::shared_ptr<InvokeResponder> responder) override;

  // Main thread. Whether the last shell window has gone.
  bool has_windows() const;
  Dispatcher& dispatcher() const { return *dispatcher_; }

 private:
  void emit(RunEvent event);
  std::optional<std::string> window_title(const std::string& label) const;

  struct Entry {
    std::shared_ptr<ShellWindow> window;  // touched and released on the main thread only
    std::shared_ptr<WindowHandle> handle;
  };

  const std::thread::id main_thread_;
  const std::shared_ptr<Dispatcher> dispatcher_;
  const CommandTable commands_;  // the page bridge's
  const AccessGrant grant_;
  std::optional<GtkMessageDialogs> dialogs_;
  ShellOperations operations_;
  WebContext web_context_;
  std::function<void(RunEvent)> event_sink_;

  mutable std::mutex windows_mutex_;
  std::map<std::string, Entry, std::less<>> windows_;
};

}  // namespace shell::gtk
