// What the user answered to a site's permission requests in this run, by
// origin (scheme, host and port) and capability. Nothing is kept across runs.
// Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

enum class Capability { Notifications, Geolocation, Camera, Microphone, ClipboardRead };

class PermissionChoices {
 public:
  // The answer for all of `wanted` at `origin`: deny once any was denied,
  // allow once all were allowed, otherwise nothing (the user is to be asked).
  std::optional<bool> answer(const std::string& origin,
                             const std::vector<Capability>& wanted) const;
  void remember(const std::string& origin, const std::vector<Capability>& wanted, bool allowed);

 private:
  std::map<std::pair<std::string, Capability>, bool> answers_;
};

}  // namespace shell
