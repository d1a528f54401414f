/*
 * Decides in two stages whether a requested window opens, since the browser may end between them,
 * and fits its size to the room.
 */
#include "shell/browsing/popup_rules.h"

#include <algorithm>

namespace shell {

NewWindowStep NewWindowRequests::requested(bool user_initiated,
                                           const std::function<bool()>& policy_allows) const {
  if (ended_ || !user_initiated) return NewWindowStep::Refuse;
  // An empty policy allows everything.
  return !policy_allows || policy_allows() ? NewWindowStep::Hold : NewWindowStep::Refuse;
}

NewWindowStep NewWindowRequests::due() const {
  return ended_ ? NewWindowStep::Refuse : NewWindowStep::Build;
}

PopupSize popup_size(std::optional<PopupSize> requested, PopupSize room) {
  const PopupSize wanted = requested.value_or(kDefaultPopupSize);
  // A work area smaller than the smallest side still gets what it can hold.
  const auto side = [](int asked, int available) {
    // The room wins over the minimum: asked 50 gives 100 in a room of 800, but 80 in a room of 80.
    return std::max(1, std::min(std::max(asked, kSmallestPopupSide), available));
  };
  return {side(wanted.width, room.width), side(wanted.height, room.height)};
}

}  // namespace shell
