// The tests' helper program run as a child process, with its standard output
// and error caught, the way a starter that keeps its children's output runs it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vanu_test {

struct ChildOutcome {
  DWORD exit_status = 0;
  std::string standard_output;
  std::string standard_error;
};

class ChildProcess {
 public:
  // Starts vanu_windows_test_helper.exe, which lies beside the test program,
  // with `arguments`. The child inherits every inheritable handle, as any
  // child does when its standard handles are set. Fails the test when the
  // child does not start.
  explicit ChildProcess(const std::vector<std::wstring>& arguments);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Waits for the child to end.
  ChildOutcome wait();

 private:
  HANDLE process_ = nullptr;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  HANDLE error_ = INVALID_HANDLE_VALUE;
};

// Starts the helper, waits for it and returns what it left.
ChildOutcome run_helper(const std::vector<std::wstring>& arguments);

}  // namespace vanu_test
