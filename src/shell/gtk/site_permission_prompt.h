// A site's requests for notifications, its location, the camera, the
// microphone or reading the clipboard are put to the user in a prompt naming
// the site's host; the answer holds for that origin for the rest of the run.
// Every other request is denied. The prompt does not hold up the main loop,
// and a request whose page goes away meanwhile is denied and its prompt
// closed. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

// For the "permission-request" signal of any view of the program.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer unused);

}  // namespace shell::gtk
