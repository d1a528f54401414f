/*
 * Keeps one answer per origin and capability, so a joint request can be answered from earlier
 * separate ones.
 */
#include "shell/site_permissions/permission_choices.h"

namespace shell {

std::optional<bool> PermissionChoices::answer(const std::string& origin,
                                              const std::vector<Capability>& wanted) const {
  // Starting false for an empty list stops it from counting as allowed.
  bool all_allowed = !wanted.empty();
  for (const Capability capability : wanted) {
    const auto found = answers_.find({origin, capability});
    if (found == answers_.end()) {
      // The search goes on, because a later capability may have been denied, and that outranks an
      // unanswered one.
      all_allowed = false;
    } else if (!found->second) {
      return false;
    }
  }
  return all_allowed ? std::optional<bool>(true) : std::nullopt;
}

void PermissionChoices::remember(const std::string& origin, const std::vector<Capability>& wanted,
                                 bool allowed) {
  for (const Capability capability : wanted) {
    answers_[{origin, capability}] = allowed;
  }
}

}  // namespace shell
