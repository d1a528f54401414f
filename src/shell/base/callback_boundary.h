// The platform calls us from C frames that an exception must never unwind:
// every callback and thread entry runs its body through here, and an escaping
// error is fatal.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "shell/base/fatal.h"

namespace shell {

template <class Body>
auto at_callback_boundary(std::string_view where, Body&& body) noexcept -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& error) {
    fatal("unexpected error in " + std::string(where) + ": " + error.what());
  } catch (...) {
    fatal("unexpected error in " + std::string(where));
  }
}

}  // namespace shell
