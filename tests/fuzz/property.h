// A property a fuzz target checks beyond "no crash". When it does not hold,
// the target stops with the reason; libFuzzer then keeps the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  std::abort();
}

}  // namespace fuzz
