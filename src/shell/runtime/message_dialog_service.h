// The message-dialog facility: boxes put up by the backend on the main loop,
// answered through a callback there, or waited for by a worker.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "shell/base/dispatcher.h"
#include "shell/base/message_dialogs.h"
#include "shell/runtime/backend.h"

namespace shell {

class MessageDialogService final : public MessageDialogs {
 public:
  // Called once with true for OK; false for Cancel, dismissal, or a dialog
  // that could not be shown.
  using Answered = DialogAnswer::Answered;

  // `backend` outlives the service.
  MessageDialogService(Backend& backend, std::shared_ptr<Dispatcher> dispatcher,
                       std::thread::id main_thread);

  // Any thread; never blocks. The dialog goes up on the next turn of the main
  // loop and `answered` runs there, or at once on this thread when the loop
  // has ended.
  void show(const MessageDialog& dialog, Answered answered);

  bool show_and_wait(const MessageDialog& dialog) override;

 private:
  Backend& backend_;
  const std::shared_ptr<Dispatcher> dispatcher_;
  const std::thread::id main_thread_;
};

}  // namespace shell
