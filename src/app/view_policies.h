// The main view's navigation policy, new-window policy and page-load observer.
// Each writes one log line; URLs arrive already serialised by the engine.
#pragma once

#include <string>

#include "shell/runtime/window.h"

namespace vanu {

// Logs "[nav] URL" and allows every navigation.
bool on_navigation(const std::string& url);

// Allows a new window only for an address whose text begins with "https://".
shell::NewWindowResponse on_new_window(const std::string& url);

// Logs "[page:started] URL" and "[page:finished] URL".
void on_page_load(const shell::PageLoadEvent& event);

}  // namespace vanu
