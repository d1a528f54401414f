/*
 * Hands each dialog to the main loop with its answer travelling alongside, so the callback runs
 * whether or not the dialog is shown. The waiting form is the callback form with a promise as its
 * callback.
 */
#include "shell/runtime/message_dialog_service.h"

#include <future>

#include "shell/base/fatal.h"

namespace shell {

MessageDialogService::MessageDialogService(Backend& backend, std::shared_ptr<Dispatcher> dispatcher,
                                           std::thread::id main_thread)
    : backend_(backend), dispatcher_(std::move(dispatcher)), main_thread_(main_thread) {}

void MessageDialogService::show(const MessageDialog& dialog, Answered answered) {
  // DialogAnswer is move-only; sharing it keeps the task copyable and lets the const lambda move
  // from it.
  auto answer = std::make_shared<DialogAnswer>(std::move(answered));
  // When the loop has ended, the task and with it the answer go at once: false.
  static_cast<void>(
      dispatcher_->dispatch([&backend = backend_, dialog, answer = std::move(answer)] {
        backend.show_dialog(dialog, std::move(*answer));
      }));
}

bool MessageDialogService::show_and_wait(const MessageDialog& dialog) {
  if (std::this_thread::get_id() == main_thread_) {
    fatal("a message dialog was waited for on the main thread, which must answer it");
  }
  auto promise = std::make_shared<std::promise<bool>>();
  std::future<bool> result = promise->get_future();
  // DialogAnswer calls back once, and a second set_value would throw.
  show(dialog, [promise](bool ok) { promise->set_value(ok); });
  return result.get();
}

}  // namespace shell
