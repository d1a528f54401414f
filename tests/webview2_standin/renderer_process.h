// A view's render process, as a real process (standin_renderer.exe beside
// the DLL): its id is the one GetProcessExtendedInfos hands out, and the
// shell's TerminateProcess really ends it. A thread of its own watches it;
// an end by any other hand than this object's is reported on the UI thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace standin {

class RendererProcess {
 public:
  // Starts the process; `ended` runs on the UI thread, with the exit code,
  // if it ends while this object lives. Null if it could not be started.
  static std::unique_ptr<RendererProcess> start(std::function<void(DWORD exit_code)> ended);
  RendererProcess(const RendererProcess&) = delete;
  RendererProcess& operator=(const RendererProcess&) = delete;
  // Ends the process quietly: the view is closed, or its renderer gone.
  ~RendererProcess();

  DWORD id() const { return id_; }

 private:
  RendererProcess(HANDLE process, DWORD id, HANDLE quiet)
      : process_(process), id_(id), quiet_(quiet) {}

  const HANDLE process_;
  const DWORD id_;
  const HANDLE quiet_;  // set before this object ends the process itself
};

}  // namespace standin
