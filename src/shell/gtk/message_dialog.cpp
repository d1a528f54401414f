#include "shell/gtk/message_dialog.h"

#include <gtk/gtk.h>

#include "shell/base/callback_boundary.h"

namespace shell::gtk {
namespace {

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
void on_response(GtkDialog* dialog, gint response, DialogAnswer* answer) {
  at_callback_boundary("a message dialog", [&] {
    answer->give(response == GTK_RESPONSE_OK);
    gtk_widget_destroy(GTK_WIDGET(dialog));
  });
}

// The handler's data lives exactly as long as the dialog's handlers.
void free_answer(gpointer answer, GClosure* /*closure*/) {
  at_callback_boundary("a message dialog", [&] { delete static_cast<DialogAnswer*>(answer); });
}

// GTK owns a top-level window until it is destroyed.
GtkWidget* new_message_dialog(const MessageDialog& spec) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), message_type(spec.kind),
                             buttons_type(spec.buttons), "%s", spec.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
  // Enter answers OK, as in the system message boxes of other platforms.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return dialog;
}

}  // namespace

void open_message_dialog(const MessageDialog& spec, DialogAnswer answer) {
  // Destroyed on its answer.
  GtkWidget* dialog = new_message_dialog(spec);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                        new DialogAnswer(std::move(answer)), free_answer,
                        static_cast<GConnectFlags>(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void run_message_dialog(const MessageDialog& spec) {
  GtkWidget* dialog = new_message_dialog(spec);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace shell::gtk
