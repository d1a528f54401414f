// Message boxes, each put up on the main loop, non-modal and without a parent:
// answered through a callback on the main loop, or waited for by a worker.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "shell/dialog.h"
#include "shell/gtk/dispatcher.h"

namespace shell::gtk {

class GtkMessageDialogs final : public MessageDialogs {
 public:
  // Called once with true for OK; false for Cancel, dismissal, or a dialog
  // that could not be shown.
  using Answered = std::function<void(bool ok)>;

  GtkMessageDialogs(std::shared_ptr<Dispatcher> dispatcher, std::thread::id main_thread);

  // Any thread; never blocks. The dialog goes up on the next turn of the main
  // loop and `answered` runs there, or at once on this thread when the loop
  // has ended.
  void show(const MessageDialog& dialog, Answered answered);

  bool show_and_wait(const MessageDialog& dialog) override;

 private:
  const std::shared_ptr<Dispatcher> dispatcher_;
  const std::thread::id main_thread_;
};

}  // namespace shell::gtk
