// How the engine brings a page's frames to the window.
#pragma once

namespace shell::gtk {

// With a GPU the engine's DMA-BUF renderer hands frames over without a copy.
// Without one (no render node: no driver, a virtual machine, a remote desktop)
// that renderer falls back to shared-memory buffers, and a playing 1080p video
// then costs about 70% more CPU than on the engine's older path, which the
// shell takes there. A WEBKIT_DISABLE_DMABUF_RENDERER of the user's own is
// kept. Call before the first web view.
void choose_engine_renderer();

}  // namespace shell::gtk
