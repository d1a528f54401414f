#include "shell/gtk/page_printing.h"

#include "shell/base/callback_boundary.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

void release_when_printed(WebKitPrintOperation* operation, gpointer /*data*/) {
  at_callback_boundary("page printing", [&] { GObjectPtr<WebKitPrintOperation>{operation}; });
}

}  // namespace

void print_page(WebKitWebView* view) {
  GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view));
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
  if (webkit_print_operation_run_dialog(operation.get(), parent) ==
      WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    // The pages are printed after the dialog has gone; the operation is
    // kept until they are.
    g_signal_connect(operation.release(), "finished", G_CALLBACK(release_when_printed), nullptr);
  }
}

}  // namespace shell::gtk
