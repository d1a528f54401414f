// Printing the page of a view through the system's print dialog, as the
// engine does by itself for a page's window.print(). Main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Puts the print dialog up over the view's window and returns when it is
// closed; printing, if chosen, goes on after that.
void print_page(WebKitWebView* view);

}  // namespace shell::gtk
