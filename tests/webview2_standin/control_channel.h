// The test's line to the stand-in: a loopback TCP connection to the port in
// VANU_STANDIN_CONTROL, one JSON object a line each way. A command carries
// "id" and "op"; its answer carries the same "id". Commands run on the UI
// thread, between the backend's own messages.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>

namespace standin {

using Reply = std::function<void(nlohmann::json answer)>;
using CommandHandler = std::function<void(const nlohmann::json& command, Reply reply)>;

// Connects once, if the variable is set; commands go to `handler`.
void open_control_channel(CommandHandler handler);

}  // namespace standin
