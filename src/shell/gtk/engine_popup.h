// Windows that pages open for themselves once the new-window policy allowed
// them. They belong to the engine: a plain GtkWindow around a view related to
// the opener's, so the page gets its handle and the pop-up its `opener`. Not a
// shell window: not in the registry, never found by label, no callbacks or
// other logic of the program; its window label at the bridge is empty.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {

// For the opener's "create" signal, which hands the new view to the engine.
// Its window shows on "ready-to-show" and goes on "close".
GtkWidget* new_engine_popup(WebKitWebView* opener);

}  // namespace shell::gtk
