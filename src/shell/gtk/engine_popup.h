// Windows that pages open for themselves once the new-window policy allowed
// them. They belong to the engine: not shell windows, never found by label,
// with none of the program's scripts or callbacks.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/web_context.h"

namespace shell::gtk {

// Opens `request` in a window of its own, shown at once; it goes when the user
// closes it or its page closes itself.
void open_engine_popup(const WebContext& context, WebKitURIRequest* request);

}  // namespace shell::gtk
