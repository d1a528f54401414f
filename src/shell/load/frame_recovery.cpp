#include "shell/load/frame_recovery.h"

#include <nlohmann/json.hpp>

namespace shell {

std::optional<std::string> FrameRecovery::frames_ended(const std::vector<std::string>& sources,
                                                       Clock::time_point now) {
  if (sources.empty() || !guard_.reload_after_end(now)) return std::nullopt;
  // A JSON array is a script literal; no address can break out of it.
  const std::string addresses =
      nlohmann::json(sources).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // Setting a frame's src, even to the same address, loads it again.
  return "(function(sources){for(const frame of document.querySelectorAll('iframe,frame')){"
         "if(sources.indexOf(frame.src)>=0){frame.src=frame.src;}}})(" +
         addresses + ");";
}

}  // namespace shell
