// The running application: the backend, the registry of shell windows and
// their events, the dialog facility and the page bridge's routing. Shared by
// every clone of the application handle.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "shell/base/dispatcher.h"
#include "shell/bridge/bridge_endpoint.h"
#include "shell/runtime/application_handle.h"
#include "shell/runtime/backend.h"
#include "shell/runtime/context.h"
#include "shell/runtime/events.h"
#include "shell/runtime/hooks.h"
#include "shell/runtime/message_dialog_service.h"
#include "shell/runtime/window_handle.h"

namespace shell {

class AppState final : public AppHandle,
                       public WindowObserver,
                       public BackendHost,
                       public std::enable_shared_from_this<AppState> {
 public:
  // Main thread. Starts the platform's backend. Null when the start was handed
  // over to an instance that already runs.
  static Result<std::shared_ptr<AppState>> create(Context context, BackendFactory make_backend,
                                                  CommandHandler commands, SetupHook setup,
                                                  bool message_dialogs);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  std::shared_ptr<Window> get_window(std::string_view label) const override;
  Result<std::shared_ptr<Window>> build_window(WindowSpec spec) override;
  MessageDialogs& dialogs() override;

  bool close_requested(const std::string& label) override;
  void destroyed(const std::string& label) override;

  void answer_bridge(BridgeRequest request, BridgeSink sink) override;

  // Main thread. Runs the set-up hook on the loop's first turn, then every
  // event through `hook`, until the last window has gone.
  [[noreturn]] void run(EventHook hook);

 private:
  explicit AppState(SetupHook setup);
  void start_backend(Context context, bool message_dialogs);
  void start();
  void handle(RunEvent event);
  bool has_windows() const;
  std::optional<std::string> window_title(const std::string& label) const;

  struct Entry {
    std::shared_ptr<NativeWindow> window;  // touched and released on the main thread only
    std::shared_ptr<WindowHandle> handle;
  };

  const std::thread::id main_thread_;
  SetupHook setup_;
  EventHook hook_;
  // Set once by create(), before the loop runs.
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<Dispatcher> dispatcher_;
  std::optional<MessageDialogService> dialogs_;
  std::optional<BridgeEndpoint> bridge_;

  mutable std::mutex windows_mutex_;
  std::map<std::string, Entry, std::less<>> windows_;
};

}  // namespace shell
