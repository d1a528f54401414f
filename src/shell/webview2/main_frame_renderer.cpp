/*
 * Finds the process that renders a view's main frame and terminates it. end_main_frame_renderer()
 * reads the frame's id and asks the environment for its process list, which arrives later in a
 * callback. There renderer_of() picks the first renderer for which runs_frame() finds that id, and
 * end_process() ends it. The result goes to `done`, which is false when no process was found or
 * ended.
 */
#include "shell/webview2/main_frame_renderer.h"

#include <windows.h>

#include <optional>

#include "shell/webview2/com_object.h"
#include "shell/webview2/com_ptr.h"

namespace shell::webview2 {
namespace {

// A call that fails counts as "does not run the frame", so a process is chosen only when the id
// was really read and matched.
bool runs_frame(ICoreWebView2ProcessExtendedInfo* process, UINT32 frame_id) {
  ComPtr<ICoreWebView2FrameInfoCollection> frames;
  ComPtr<ICoreWebView2FrameInfoCollectionIterator> each;
  if (FAILED(process->get_AssociatedFrameInfos(frames.put())) || !frames ||
      FAILED(frames->GetIterator(each.put())) || !each) {
    return false;
  }
  BOOL more = FALSE;
  for (each->get_HasCurrent(&more); more; each->MoveNext(&more)) {
    ComPtr<ICoreWebView2FrameInfo> frame;
    if (FAILED(each->GetCurrent(frame.put())) || !frame) continue;
    // The id is on a later interface than the frame itself; an engine without it matches nothing.
    const auto with_id = frame.query<ICoreWebView2FrameInfo2>(IID_ICoreWebView2FrameInfo2);
    UINT32 id = 0;
    if (with_id && SUCCEEDED(with_id->get_FrameId(&id)) && id == frame_id) return true;
  }
  return false;
}

// The renderer among `processes` that runs the frame `frame_id`.
std::optional<DWORD> renderer_of(ICoreWebView2ProcessExtendedInfoCollection* processes,
                                 UINT32 frame_id) {
  UINT32 count = 0;
  if (processes == nullptr || FAILED(processes->get_Count(&count))) return std::nullopt;
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<ICoreWebView2ProcessExtendedInfo> process;
    ComPtr<ICoreWebView2ProcessInfo> info;
    COREWEBVIEW2_PROCESS_KIND kind{};
    INT32 id = 0;
    // An entry that cannot be read is skipped and the search goes on. The kind test keeps the
    // browser and GPU processes from being chosen.
    if (FAILED(processes->GetValueAtIndex(index, process.put())) || !process ||
        FAILED(process->get_ProcessInfo(info.put())) || !info || FAILED(info->get_Kind(&kind)) ||
        kind != COREWEBVIEW2_PROCESS_KIND_RENDERER || FAILED(info->get_ProcessId(&id))) {
      continue;
    }
    if (id > 0 && runs_frame(process.get(), frame_id)) return static_cast<DWORD>(id);
  }
  return std::nullopt;
}

// True means that the termination was accepted: TerminateProcess does not wait, so the process may
// still be on its way out.
bool end_process(DWORD id) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
  if (process == nullptr) return false;
  const bool ended = TerminateProcess(process, 1) != FALSE;
  CloseHandle(process);
  return ended;
}

}  // namespace

void end_main_frame_renderer(ICoreWebView2Environment* environment, ICoreWebView2* view,
                             std::function<void(bool ended)> done) {
  const auto with_processes =
      ComPtr<ICoreWebView2Environment>::hold(environment)
          .query<ICoreWebView2Environment13>(IID_ICoreWebView2Environment13);
  const auto with_frame_id =
      ComPtr<ICoreWebView2>::hold(view).query<ICoreWebView2_20>(IID_ICoreWebView2_20);
  UINT32 frame_id = 0;
  // "It could return the invalid frame Id 0" before the first ContentLoading.
  if (!with_processes || !with_frame_id || FAILED(with_frame_id->get_FrameId(&frame_id)) ||
      frame_id == 0) {
    return done(false);
  }
  // The handler runs after this function has returned, so it keeps copies of `done` and the id
  // rather than references.
  const auto listed = make_callback<ICoreWebView2GetProcessExtendedInfosCompletedHandler>(
      IID_ICoreWebView2GetProcessExtendedInfosCompletedHandler,
      [done, frame_id](HRESULT error, ICoreWebView2ProcessExtendedInfoCollection* processes) {
        const auto renderer = SUCCEEDED(error) ? renderer_of(processes, frame_id) : std::nullopt;
        done(renderer && end_process(*renderer));
        return S_OK;
      });
  // Counts on a refused request bringing no callback, so that `done` still runs exactly once.
  if (FAILED(with_processes->GetProcessExtendedInfos(listed.get()))) done(false);
}

}  // namespace shell::webview2
