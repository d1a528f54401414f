// A view's hung page on WebKitGTK: the engine's responsiveness fed to the
// core's HungPage, and its steps carried out in a dialog modal to the window
// and a timer. The engine reports a hang once and reports the recovery.
// Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/gtk/signal_connections.h"
#include "shell/load/hung_page.h"

namespace shell::gtk {

class HungPage {
 public:
  // `view` and `window` must outlive this object; `restart` ends the page's
  // web process and loads the page again in a new one.
  HungPage(WebKitWebView* view, GtkWindow* window, const std::string& product_name,
           std::function<void()> restart);
  HungPage(const HungPage&) = delete;
  HungPage& operator=(const HungPage&) = delete;
  ~HungPage();

 private:
  void carry_out(const HungPageSteps& steps);
  void ask();
  void take_down();
  void cancel_check();

  static void on_responsiveness(WebKitWebView* view, GParamSpec* spec, HungPage* self);
  static void on_answer(GtkDialog* dialog, gint response, HungPage* self);
  static void on_dialog_gone(GtkWidget* dialog, HungPage* self);
  static gboolean on_check_due(gpointer self);

  GtkWindow* window_;
  const HungPageQuestion question_;
  const std::function<void()> restart_;
  shell::HungPage page_{shell::HungPage::Reports::Changes};
  GtkWidget* dialog_ = nullptr;  // the question while it is up
  guint check_source_ = 0;
  SignalConnections signals_;
};

}  // namespace shell::gtk
