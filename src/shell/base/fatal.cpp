/*
 * The terminate handler rethrows the current exception, if there is one, just to recover its text
 * for fatal().
 */
#include "shell/base/fatal.h"

#include <exception>
#include <string>

namespace shell {
namespace {

[[noreturn]] void on_terminate() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      fatal(std::string("unexpected error: ") + error.what());
    } catch (...) {
      fatal("unexpected error of an unknown kind");
    }
  }
  // Reached when terminate runs without an exception, for example when a joinable std::thread is
  // destroyed.
  fatal("unexpected error: terminate called without an active exception");
}

}  // namespace

void route_unexpected_errors_to_fatal() {
  std::set_terminate(on_terminate);
}

}  // namespace shell
