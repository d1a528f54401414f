#include "shell/browsing/popup_rules.h"

#include <algorithm>

namespace shell {

bool popup_may_open(bool user_initiated, bool policy_allows) {
  return user_initiated && policy_allows;
}

PopupSize popup_size(std::optional<PopupSize> requested, PopupSize room) {
  const PopupSize wanted = requested.value_or(kDefaultPopupSize);
  // A work area smaller than the smallest side still gets what it can hold.
  const auto side = [](int asked, int available) {
    return std::max(1, std::min(std::max(asked, kSmallestPopupSide), available));
  };
  return {side(wanted.width, room.width), side(wanted.height, room.height)};
}

}  // namespace shell
