/*
 * Keeps a one-based position among a search's matches, moved by each step and rendered as text;
 * position 0 goes with a count of 0.
 */
#include "shell/browsing/find_position.h"

#include <algorithm>

namespace shell {

void FindPosition::found(unsigned count) {
  searched_ = true;
  // One past the limit stands for every larger count: 5000 is kept as 1001 and shown as "1000+".
  count_ = std::min(count, kMaxCounted + 1);
  current_ = count_ == 0 ? 0 : 1;
}

void FindPosition::step_forward() {
  if (count_ == 0) return;
  // Past the counted matches the position cannot wrap: where the engine
  // wraps is not known.
  if (count_ > kMaxCounted) {
    current_ = std::min(current_ + 1, kMaxCounted);
    return;
  }
  current_ = current_ == count_ ? 1 : current_ + 1;
}

void FindPosition::step_back() {
  if (count_ == 0) return;
  if (count_ > kMaxCounted) {
    // From 1 the subtraction gives 0, which max lifts back to 1.
    current_ = std::max(current_ - 1, 1U);
    return;
  }
  current_ = current_ == 1 ? count_ : current_ - 1;
}

void FindPosition::clear() {
  *this = FindPosition();
}

std::string FindPosition::text() const {
  if (!searched_) return "";
  const std::string total =
      count_ > kMaxCounted ? std::to_string(kMaxCounted) + "+" : std::to_string(count_);
  return std::to_string(current_) + "/" + total;
}

}  // namespace shell
