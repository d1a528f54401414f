// The question to the user when a view's web process stops answering: wait
// or reload. The core's HangPrompt decides when to ask; this shows it in a
// dialog modal to the window, takes it down when the page answers again, and
// asks again after "wait" once the quiet time is over if the page is still
// hung, since the engine reports a hang only once. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/gtk/signal_connections.h"
#include "shell/load/hang_prompt.h"

namespace shell::gtk {

class HungPage {
 public:
  // `view` and `window` must outlive this object; `reload` starts the page
  // afresh in a new web process.
  HungPage(WebKitWebView* view, GtkWindow* window, const std::string& product_name,
           std::function<void()> reload);
  HungPage(const HungPage&) = delete;
  HungPage& operator=(const HungPage&) = delete;
  ~HungPage();

 private:
  void ask();
  void take_down();
  void cancel_check();

  static void on_responsiveness(WebKitWebView* view, GParamSpec* spec, HungPage* self);
  static void on_answer(GtkDialog* dialog, gint response, HungPage* self);
  static void on_dialog_gone(GtkWidget* dialog, HungPage* self);
  static gboolean on_check_due(gpointer self);

  WebKitWebView* view_;
  GtkWindow* window_;
  const HangQuestion question_;
  const std::function<void()> reload_;
  HangPrompt prompt_;
  GtkWidget* dialog_ = nullptr;  // the question while it is up
  guint check_source_ = 0;
  SignalConnections signals_;
};

}  // namespace shell::gtk
