// The render process that serves a view's main frame, and its end. The IDL
// offers no call that ends a renderer; it names the renderer's process:
// GetProcessExtendedInfos lists each process with the frames it runs, and
// the main frame's FrameId is "the same kind of ID". The process is ended
// with TerminateProcess, after which the engine reports
// RENDER_PROCESS_EXITED for the view.
#pragma once

#include <WebView2.h>

#include <functional>

namespace shell::webview2 {

// Main thread. Looks for the renderer of `view`'s main frame and ends it;
// `done` runs once, on the main thread, true when a process was ended.
// An engine without the frame's id or the process list ends nothing.
void end_main_frame_renderer(ICoreWebView2Environment* environment, ICoreWebView2* view,
                             std::function<void(bool ended)> done);

}  // namespace shell::webview2
