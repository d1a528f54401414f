#include "shell/os/threads.h"

#include <process.h>
#include <windows.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "shell/base/callback_boundary.h"
#include "shell/os/windows/wide_text.h"

namespace shell {
namespace {

struct ThreadStart {
  std::function<void()> task;
  std::wstring name;  // empty: the thread stays unnamed
};

// Thread names came with Windows 10 1607; older systems and Wine builds may
// lack the call, and the thread then simply stays unnamed.
void name_current_thread(const std::wstring& name) {
  using SetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const FARPROC address = GetProcAddress(kernel, "SetThreadDescription");
  if (address == nullptr) return;
  // The detour through void (*)() tells the compiler the cast is meant.
  const auto set_description =
      reinterpret_cast<SetThreadDescriptionCall>(reinterpret_cast<void (*)()>(address));
  set_description(GetCurrentThread(), name.c_str());
}

unsigned __stdcall run_thread(void* data) {
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  if (!start->name.empty()) name_current_thread(start->name);
  at_callback_boundary(start->name.empty() ? "worker thread" : "start-up thread", start->task);
  return 0;
}

// The thread's handle, or null when it could not start. The thread owns
// `start` once this returns a handle.
HANDLE start_thread(std::size_t stack_bytes, std::unique_ptr<ThreadStart>& start) {
  if (stack_bytes > std::numeric_limits<unsigned>::max()) return nullptr;
  // Without the flag the size would be committed memory rather than reserved
  // address space.
  const std::uintptr_t handle =
      _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_thread, start.get(),
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) return nullptr;
  static_cast<void>(start.release());
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

bool spawn_detached(std::function<void()> task) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(task), {}});
  const HANDLE thread = start_thread(kWorkerStackBytes, start);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

bool run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                              const std::function<void()>& task) {
  // A name that is not valid UTF-8 is left off rather than garbled.
  auto start = std::make_unique<ThreadStart>(
      ThreadStart{task, windows::to_wide(name).value_or(std::wstring())});
  const HANDLE thread = start_thread(stack_bytes, start);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

}  // namespace shell
