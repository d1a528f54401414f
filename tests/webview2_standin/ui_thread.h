// The thread that created the environment is the engine's UI thread: every
// event is raised there, from its message loop, never inside the call that
// caused it, as the engine does.
#pragma once

#include <functional>

namespace standin {

// Makes the calling thread the UI thread (once).
void adopt_ui_thread();
bool on_ui_thread();
// Runs `task` on a later turn of the UI thread's message loop; any thread.
void post_to_ui(std::function<void()> task);

}  // namespace standin
