/*
 * Feeds three events to page_, which decides what follows: a change in the web process's
 * responsiveness, the user's answer and a timer that comes due. Each handler passes the steps it
 * gets back to carry_out. dialog_ and check_source_ hold what is pending and are null and 0
 * otherwise.
 */
#include "shell/gtk/hung_page.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "shell/base/callback_boundary.h"

namespace shell::gtk {
namespace {

// Positive, since GTK's own responses are negative: a dismissal cannot match kReload.
enum Response { kWait = 1, kReload = 2 };

shell::HungPage::Clock::time_point now() {
  return shell::HungPage::Clock::now();
}

}  // namespace

HungPage::HungPage(WebKitWebView* view, GtkWindow* window, const std::string& product_name,
                   std::function<void()> restart)
    : window_(window), question_(hung_page_question(product_name)), restart_(std::move(restart)) {
  signals_.connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), this);
}

// The timer and the dialog's handlers hold a bare `this` outside signals_, so both must end here.
HungPage::~HungPage() {
  cancel_check();
  take_down();
}

void HungPage::carry_out(const HungPageSteps& steps) {
  // Before ask: take_down destroys whatever dialog_ points to, which would then be the new
  // question.
  if (steps.take_down) take_down();
  if (steps.ask) ask();
  if (steps.restart) restart_();
  if (steps.check_at) {
    // Rounded up so as not to fire early: 1.2 ms left gives 2. A time already past counts negative
    // and is raised to 0, as the cast to guint would make it a huge delay.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*steps.check_at - now());
    cancel_check();
    check_source_ = g_timeout_add(static_cast<guint>(std::max<std::int64_t>(delay.count(), 0)),
                                  on_check_due, this);
  }
}

void HungPage::ask() {
  dialog_ = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                   GTK_BUTTONS_NONE, "%s", question_.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog_), question_.title.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog_), question_.wait_label.c_str(), kWait,
                         question_.reload_label.c_str(), kReload, nullptr);
  // Enter waits: the safe answer, which loses nothing the page holds.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), kWait);
  g_signal_connect(dialog_, "response", G_CALLBACK(on_answer), this);
  // Also when GTK destroys it with the window.
  g_signal_connect(dialog_, "destroy", G_CALLBACK(on_dialog_gone), this);
  gtk_window_present(GTK_WINDOW(dialog_));
}

void HungPage::take_down() {
  // Destroying runs on_dialog_gone, which nulls dialog_, so a second call does nothing.
  if (dialog_ != nullptr) gtk_widget_destroy(dialog_);
}

void HungPage::on_dialog_gone(GtkWidget* /*dialog*/, HungPage* self) {
  self->dialog_ = nullptr;
}

void HungPage::cancel_check() {
  if (check_source_ != 0) {
    g_source_remove(check_source_);
    check_source_ = 0;
  }
}

void HungPage::on_responsiveness(WebKitWebView* view, GParamSpec* /*spec*/, HungPage* self) {
  at_callback_boundary("the hung-page handler", [&] {
    self->carry_out(webkit_web_view_get_is_web_process_responsive(view)
                        ? self->page_.responsive()
                        : self->page_.unresponsive(now()));
  });
}

// Escape and the title-bar button dismiss the question: the page is waited for.
void HungPage::on_answer(GtkDialog* /*dialog*/, gint response, HungPage* self) {
  at_callback_boundary("the hung-page question", [&] {
    // A GtkDialog stays up after a response until it is destroyed.
    self->take_down();
    const auto answer =
        response == kReload ? shell::HungPage::Answer::Reload : shell::HungPage::Answer::Wait;
    self->carry_out(self->page_.answered(answer, now()));
  });
}

gboolean HungPage::on_check_due(gpointer data) {
  auto* self = static_cast<HungPage*>(data);
  // Cleared first, as carry_out may store a new timer's id here.
  self->check_source_ = 0;
  at_callback_boundary("the hung-page check",
                       [&] { self->carry_out(self->page_.check_due(now())); });
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
