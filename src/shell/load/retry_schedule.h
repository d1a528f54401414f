// How long a view waits before it tries an unreachable host again: 2 s at
// first, twice as long after each failed attempt, never more than 30 s.
#pragma once

#include <chrono>

namespace shell {

class RetrySchedule {
 public:
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{30};

  // The wait before the next attempt; each call lengthens the following one.
  std::chrono::seconds next();
  // The host answered: the next failure starts again from the first wait.
  void reset() { next_ = kFirst; }

 private:
  std::chrono::seconds next_ = kFirst;
};

}  // namespace shell
