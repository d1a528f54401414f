// Downloads of every view of a web context: a response the engine cannot
// show, a link with the `download` attribute, an attachment. Each is saved in
// the user's download folder under a safe, unused name, shown in the download
// notice of its window, and never opened or run.
#pragma once

#include <webkit2/webkit2.h>

namespace shell::gtk {

// For a view's "decide-policy" signal: a response that the engine cannot
// show becomes a download. Other decisions are left to later handlers.
gboolean on_unshowable_response(WebKitWebView* view, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer unused);

// Takes over the downloads of `context` from now on; calling it again for the
// same context changes nothing.
void follow_downloads(WebKitWebContext* context);

}  // namespace shell::gtk
