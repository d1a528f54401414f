// What the backend did to the stand-in that belongs to no one object: calls
// it does not model, calls off the UI thread, deferrals dropped unfinished.
// Read by the control channel's "state".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace standin {

// Appends `entry` to the list `name`; any thread.
void note(const std::string& name, nlohmann::json entry);
nlohmann::json notes();
// Notes `method` under "off_thread" unless called on the UI thread.
void check_thread(const char* method);

}  // namespace standin
