// The control channel's commands: what the test makes the engine do, and
// "state", what the backend did to it.
#pragma once

#include "control_channel.h"

namespace standin {

void run_command(const nlohmann::json& command, Reply reply);

}  // namespace standin
