/*
 * Runs the helper program with its output and error going to two scratch files, then returns their
 * content with the exit status. The constructor starts the child, wait() collects the result and
 * the destructor cleans up. Files rather than pipes mean that the child never blocks on a full
 * buffer while the test waits for it.
 */
#include "child_process.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vanu_test {
namespace {

std::wstring helper_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("GetModuleFileNameW failed");
    // A result equal to the buffer size means that the path was cut off, so the buffer doubles,
    // from 260 to 520 and so on, until there is room to spare.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Keeps the directory with its final separator, ready for the helper's name.
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + L"vanu_windows_test_helper.exe";
}

// One argument quoted so that the child's argument parser gives it back
// unchanged: backslashes count only before a quote.
std::wstring quoted(const std::wstring& argument) {
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote each backslash is doubled and one more escapes the quote: one backslash and a
    // quote become three and a quote. Before other characters the count stays.
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

// An inheritable scratch file that disappears once the last handle closes.
HANDLE capture_file() {
  std::wstring directory(MAX_PATH + 1, L'\0');
  directory.resize(GetTempPathW(static_cast<DWORD>(directory.size()), directory.data()));
  std::wstring name(MAX_PATH + 1, L'\0');
  if (GetTempFileNameW(directory.c_str(), L"vnu", 0, name.data()) == 0) {
    throw std::runtime_error("GetTempFileNameW failed");
  }
  // TRUE makes the handle inheritable; without it the child could not write to the file.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inherited, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a capture file");
  return file;
}

std::string read_from_start(HANDLE file) {
  // The child wrote through the same open file, so the shared position stands after its last byte.
  SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    content.append(buffer, read);
  }
  return content;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::wstring>& arguments)
    : output_(capture_file()), error_(capture_file()) {
  std::wstring command_line = quoted(helper_path());
  for (const auto& argument : arguments) command_line += L" " + quoted(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = output_;
  startup.hStdError = error_;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write to the command line, hence the modifiable buffer.
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &started)) {
    ADD_FAILURE() << "the helper did not start, error " << GetLastError();
    // `process_` stays null, so wait() returns an empty outcome and the destructor has nothing to
    // terminate.
    return;
  }
  CloseHandle(started.hThread);
  process_ = started.hProcess;
}

ChildProcess::~ChildProcess() {
  if (process_ != nullptr) {
    // A test that failed half-way must not leave the child behind.
    TerminateProcess(process_, 1);
    CloseHandle(process_);
  }
  CloseHandle(output_);
  CloseHandle(error_);
}

ChildOutcome ChildProcess::wait() {
  ChildOutcome outcome;
  if (process_ == nullptr) return outcome;
  WaitForSingleObject(process_, INFINITE);
  GetExitCodeProcess(process_, &outcome.exit_status);
  CloseHandle(process_);
  // Marks the child as collected: the destructor skips the termination, and another wait() returns
  // an empty outcome.
  process_ = nullptr;
  outcome.standard_output = read_from_start(output_);
  outcome.standard_error = read_from_start(error_);
  return outcome;
}

ChildOutcome run_helper(const std::vector<std::wstring>& arguments) {
  return ChildProcess(arguments).wait();
}

}  // namespace vanu_test
