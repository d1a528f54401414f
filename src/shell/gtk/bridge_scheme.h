// The page bridge's scheme on WebKitGTK: each request is described from what
// the engine reports about it, never from what the page claims, and answered
// by the core's bridge endpoint on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/view_labels.h"
#include "shell/runtime/backend.h"

namespace shell::gtk {

// Answers every request of the bridge scheme in `context`; `labels` and
// `host` must outlive the context.
void register_bridge_scheme(WebKitWebContext* context, const ViewLabels& labels, BackendHost& host);

}  // namespace shell::gtk
