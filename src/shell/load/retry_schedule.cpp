/*
 * Hands out doubling waits up to a cap: 2, 4, 8, 16, then 30 s.
 */
#include "shell/load/retry_schedule.h"

#include <algorithm>

namespace shell {

std::chrono::seconds RetrySchedule::next() {
  const std::chrono::seconds wait = next_;
  next_ = std::min(next_ * 2, kLongest);
  return wait;
}

}  // namespace shell
