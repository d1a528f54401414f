// The mixed-content rules of shell/browsing/mixed_content_rules.h, compiled
// for the engine, with the engine's own switches that they stand in for.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

// Main thread, before the first view exists. Compiles the rules into `folder`
// (a cache: they are compiled afresh on every start) and then relaxes
// `settings`. Returns the rules for every view of those settings, or null when
// they cannot be compiled: then the settings keep the engine's defaults.
GObjectPtr<WebKitUserContentFilter> narrow_mixed_content(WebKitSettings* settings,
                                                         const std::string& folder);

}  // namespace shell::gtk
