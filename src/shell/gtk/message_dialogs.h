// Message boxes for worker threads: each one is put up on the main loop,
// non-modal and without a parent, and the worker waits for its answer.
#pragma once

#include <memory>
#include <thread>

#include "shell/dialog.h"
#include "shell/gtk/dispatcher.h"

namespace shell::gtk {

class GtkMessageDialogs final : public MessageDialogs {
 public:
  GtkMessageDialogs(std::shared_ptr<Dispatcher> dispatcher, std::thread::id main_thread);

  bool show_and_wait(const MessageDialog& dialog) override;

 private:
  const std::shared_ptr<Dispatcher> dispatcher_;
  const std::thread::id main_thread_;
};

}  // namespace shell::gtk
