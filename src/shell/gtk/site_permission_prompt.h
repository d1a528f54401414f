// Sites' permission requests read from the engine and their questions
// (shell/site_permissions/permission_questions.h) shown in prompts that do
// not hold up the main loop. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

// For the "permission-request" signal of any view of the program.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer unused);

}  // namespace shell::gtk
