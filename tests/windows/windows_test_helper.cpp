// The child process of the Windows tests. A GUI-subsystem program like vanu
// itself, so that it has only the standard handles its starter gave it.
//
//   append PATH WRITER COUNT START-EVENT   COUNT records once the event is set
//   hold PATH READY-EVENT RELEASE-EVENT    keeps PATH open for reading until released
//   wait RELEASE-EVENT                     lives until released
//   fatal MESSAGE                          calls shell::fatal with MESSAGE
//   return                                 the same set-up as fatal, left normally
//   throw-in-worker MESSAGE                a detached worker throws MESSAGE
//   throw-in-start-up-thread MESSAGE       the start-up thread throws MESSAGE
#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "append_record.h"
#include "shell/base/fatal.h"
#include "shell/os/append_only_file.h"
#include "shell/os/threads.h"
#include "shell/os/windows/wide_text.h"

namespace {

constexpr int kUsage = 64;

void write_error_output(std::string_view text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

std::string utf8(const wchar_t* text) {
  return shell::windows::to_utf8(text).value_or("");
}

void wait_for_event(const wchar_t* name) {
  const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name);
  if (event == nullptr) std::exit(kUsage);
  WaitForSingleObject(event, INFINITE);
  CloseHandle(event);
}

void set_event(const wchar_t* name) {
  const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
  if (event == nullptr) std::exit(kUsage);
  SetEvent(event);
  CloseHandle(event);
}

// Each record through its own open, as the program's log does it.
int append(wchar_t** arguments) {
  const std::string path = utf8(arguments[0]);
  const std::string writer = utf8(arguments[1]);
  const int count = _wtoi(arguments[2]);
  wait_for_event(arguments[3]);
  for (int number = 0; number < count; ++number) {
    auto file = shell::AppendOnlyFile::open(path);
    if (!file || !file->append(vanu_test::append_record(writer, number))) return 1;
  }
  return 0;
}

// Prints how many bytes it could read through its own handle once released.
int hold(wchar_t** arguments) {
  const HANDLE file = CreateFileW(arguments[0], GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  set_event(arguments[1]);
  wait_for_event(arguments[2]);
  std::size_t total = 0;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) total += read;
  CloseHandle(file);
  const std::string report = std::to_string(total);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()),
            &written, nullptr);
  return 0;
}

// Leaves a trace on standard error when the process ends normally or unwinds.
struct UnwindWitness {
  ~UnwindWitness() { write_error_output("unwound\n"); }
};

void on_exit() {
  write_error_output("exit handler ran\n");
}

int end_with_fatal(const wchar_t* message, bool call_fatal) {
  std::atexit(on_exit);
  const UnwindWitness witness;
  if (call_fatal) shell::fatal(utf8(message));
  return 0;
}

[[noreturn]] void throw_message(const std::string& message) {
  throw std::runtime_error(message);
}

int throw_in_worker(const wchar_t* message) {
  const std::string text = utf8(message);
  if (!shell::spawn_detached([text] { throw_message(text); })) return 1;
  // The worker's fatal error ends the process.
  Sleep(INFINITE);
  return 1;
}

int throw_in_start_up_thread(const wchar_t* message) {
  const std::string text = utf8(message);
  shell::run_on_thread_with_stack(8 * 1024 * 1024, "vanu start-up",
                                  [text] { throw_message(text); });
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring_view mode = argc > 1 ? argv[1] : L"";
  const int count = argc - 2;
  if (mode == L"append" && count == 4) return append(argv + 2);
  if (mode == L"hold" && count == 3) return hold(argv + 2);
  if (mode == L"wait" && count == 1) {
    wait_for_event(argv[2]);
    return 0;
  }
  if (mode == L"fatal" && count == 1) return end_with_fatal(argv[2], true);
  if (mode == L"return" && count == 0) return end_with_fatal(L"", false);
  if (mode == L"throw-in-worker" && count == 1) return throw_in_worker(argv[2]);
  if (mode == L"throw-in-start-up-thread" && count == 1) return throw_in_start_up_thread(argv[2]);
  return kUsage;
}
