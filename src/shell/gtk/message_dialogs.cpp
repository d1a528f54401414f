#include "shell/gtk/message_dialogs.h"

#include <gtk/gtk.h>

#include <future>

#include "shell/fatal.h"
#include "shell/gtk/callback_boundary.h"

namespace shell::gtk {
namespace {

// The answer to one dialog. Whoever holds it last without an answer given,
// because the dialog went away unanswered or was never shown, answers false.
class DialogAnswer {
 public:
  explicit DialogAnswer(GtkMessageDialogs::Answered answered) : answered_(std::move(answered)) {}
  DialogAnswer(const DialogAnswer&) = delete;
  DialogAnswer& operator=(const DialogAnswer&) = delete;
  ~DialogAnswer() { give(false); }

  void give(bool ok) {
    if (answered_) {
      auto answered = std::move(answered_);
      answered_ = nullptr;
      answered(ok);
    }
  }

 private:
  GtkMessageDialogs::Answered answered_;
};

using AnswerSlot = std::shared_ptr<DialogAnswer>;

GtkMessageType message_type(MessageDialog::Kind kind) {
  switch (kind) {
    case MessageDialog::Kind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageDialog::Kind::Error:
      return GTK_MESSAGE_ERROR;
    case MessageDialog::Kind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

GtkButtonsType buttons_type(MessageDialog::Buttons buttons) {
  return buttons == MessageDialog::Buttons::OkCancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK;
}

// Escape and the title-bar button answer GTK_RESPONSE_DELETE_EVENT: not OK.
void on_response(GtkDialog* dialog, gint response, AnswerSlot* answer) {
  at_callback_boundary("a message dialog", [&] {
    (*answer)->give(response == GTK_RESPONSE_OK);
    gtk_widget_destroy(GTK_WIDGET(dialog));
  });
}

// The handler's data lives exactly as long as the dialog's handlers.
void free_answer_slot(gpointer answer, GClosure* /*closure*/) {
  at_callback_boundary("a message dialog", [&] { delete static_cast<AnswerSlot*>(answer); });
}

void open_dialog(const MessageDialog& spec, AnswerSlot answer) {
  // GTK owns a top-level window until it is destroyed, here on its answer.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), message_type(spec.kind),
                             buttons_type(spec.buttons), "%s", spec.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
  // Enter answers OK, as in the system message boxes of other platforms.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                        new AnswerSlot(std::move(answer)), free_answer_slot,
                        static_cast<GConnectFlags>(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

GtkMessageDialogs::GtkMessageDialogs(std::shared_ptr<Dispatcher> dispatcher,
                                     std::thread::id main_thread)
    : dispatcher_(std::move(dispatcher)), main_thread_(main_thread) {}

void GtkMessageDialogs::show(const MessageDialog& dialog, Answered answered) {
  auto answer = std::make_shared<DialogAnswer>(std::move(answered));
  // When the loop has ended, the task and with it the answer go at once: false.
  static_cast<void>(
      dispatcher_->dispatch([dialog, answer = std::move(answer)] { open_dialog(dialog, answer); }));
}

bool GtkMessageDialogs::show_and_wait(const MessageDialog& dialog) {
  if (std::this_thread::get_id() == main_thread_) {
    fatal("a message dialog was waited for on the main thread, which must answer it");
  }
  auto promise = std::make_shared<std::promise<bool>>();
  std::future<bool> result = promise->get_future();
  show(dialog, [promise](bool ok) { promise->set_value(ok); });
  return result.get();
}

}  // namespace shell::gtk
