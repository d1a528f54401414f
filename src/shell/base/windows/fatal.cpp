#include "shell/base/fatal.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace shell {
namespace {

// The status abort() leaves with the Microsoft C runtime, which tools know as
// a crash.
constexpr UINT kFatalExitStatus = 3;

void write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

}  // namespace

void fatal(std::string_view message) {
  // A GUI program has no C runtime stderr; the handle its starter gave it is
  // the one that reaches a log or a terminal.
  const HANDLE error_output = GetStdHandle(STD_ERROR_HANDLE);
  if (error_output != nullptr && error_output != INVALID_HANDLE_VALUE) {
    write_all(error_output, message);
    write_all(error_output, "\n");
  }
  // Nothing else runs: no unwinding, no exit handlers, no DLL notifications,
  // no report dialog.
  TerminateProcess(GetCurrentProcess(), kFatalExitStatus);
  // Ending the own process does not return; the compiler cannot know that.
  std::_Exit(static_cast<int>(kFatalExitStatus));
}

}  // namespace shell
