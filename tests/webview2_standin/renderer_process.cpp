/*
 * Starts the helper process and watches it from a detached thread, which posts the exit code to
 * the UI thread. The object and the watcher share an event, `quiet`: once the destructor has set
 * it, the end of the process goes unreported.
 */
#include "renderer_process.h"

#include <string>
#include <thread>

#include "ui_thread.h"

namespace standin {
namespace {

// standin_renderer.exe, in the folder of this DLL.
std::wstring helper_path() {
  HMODULE self = nullptr;
  // Finds the module by an address inside it; the unchanged reference count means there is nothing
  // to free.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&helper_path), &self);
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring folder(path, length);
  // Keeps the trailing separator: "C:\t\a.dll" becomes "C:\t\", ready for the file name.
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder + L"standin_renderer.exe";
}

HANDLE duplicate(HANDLE handle) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

std::unique_ptr<RendererProcess> RendererProcess::start(
    std::function<void(DWORD exit_code)> ended) {
  const std::wstring helper = helper_path();
  std::wstring command = L"\"" + helper + L"\" " + std::to_wstring(GetCurrentProcessId());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &started)) {
    return nullptr;
  }
  CloseHandle(started.hThread);
  // Manual reset, so it stays signalled once set, however late the watcher looks.
  const HANDLE quiet = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<RendererProcess> renderer(
      new RendererProcess(started.hProcess, started.dwProcessId, quiet));
  // The watcher gets duplicates because the object may close its own handles while the thread is
  // still waiting.
  std::thread([process = duplicate(started.hProcess), quiet = duplicate(quiet),
               ended = std::move(ended)] {
    WaitForSingleObject(process, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process, &exit_code);
    if (WaitForSingleObject(quiet, 0) != WAIT_OBJECT_0) {
      post_to_ui([ended, exit_code] { ended(exit_code); });
    }
    CloseHandle(process);
    CloseHandle(quiet);
  }).detach();
  return renderer;
}

RendererProcess::~RendererProcess() {
  // The event must be set before the process is ended; otherwise the watcher could wake, find it
  // unset and report this end as an unexpected one.
  SetEvent(quiet_);
  TerminateProcess(process_, 0);
  CloseHandle(process_);
  CloseHandle(quiet_);
}

}  // namespace standin
