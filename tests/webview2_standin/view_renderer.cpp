// The view's render process, a real one (renderer_process.h): started for a
// navigation when none runs, listed by GetProcessExtendedInfos with the main
// frame, and watched. Its end by any hand, the shell's TerminateProcess
// included, is RENDER_PROCESS_EXITED, which ends a hang; only that end, or the
// page answering again, does: a navigation into a hung page waits for it.
// The engine may report the end before or after the start of a navigation
// that was waiting for it; the hang says which ("renderer_end").
#include "event_args.h"
#include "fault_args.h"
#include "record.h"
#include "ui_thread.h"
#include "view.h"

namespace standin {
namespace {

// Frame ids are the browser's, unique among its views.
UINT32 main_frame_id(int view_number) {
  return 1000u + static_cast<UINT32>(view_number);
}

}  // namespace

// "It's safe to get this value during or after the first ContentLoading
// event. Otherwise, it could return the invalid frame Id 0."
HRESULT View::get_FrameId(UINT32* id) {
  check_thread("ICoreWebView2_20::get_FrameId");
  if (id == nullptr) return E_POINTER;
  if (closed_) return kClosed;
  *id = !has_document() ? 0 : main_frame_id(number_);
  return S_OK;
}

Ref<ProcessExtendedInfo> View::renderer_info() const {
  if (closed_ || !renderer_) return nullptr;
  std::vector<Ref<FrameInfo>> frames;
  if (renderer_listed_ && has_document()) {
    frames.push_back(
        make<FrameInfo>(L"", source_, main_frame_id(number_), COREWEBVIEW2_FRAME_KIND_MAIN_FRAME));
  }
  return make<ProcessExtendedInfo>(static_cast<INT32>(renderer_->id()),
                                   COREWEBVIEW2_PROCESS_KIND_RENDERER, std::move(frames));
}

void View::ensure_renderer() {
  if (renderer_ || closed_) return;
  const int generation = ++renderer_generation_;
  renderer_ = RendererProcess::start([self = Ref<View>::hold(this), generation](DWORD exit_code) {
    self->renderer_ended(generation, exit_code);
  });
  if (!renderer_) return note("renderer_not_started", number_);
  renderers_.push_back({{"id", renderer_->id()}});
}

void View::renderer_ended(int generation, DWORD exit_code) {
  if (closed_ || !renderer_ || generation != renderer_generation_) return;
  renderers_.back()["exit_code"] = exit_code;
  renderer_.reset();
  const int code = static_cast<int>(exit_code);
  // "The process was terminated. For example, from Task Manager."
  if (!navigation_first_) {
    return raise_renderer_exit(COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED, code);
  }
  hang_ = 0;
  start_waiting();
  post_to_ui([self = Ref<View>::hold(this), code] {
    self->raise_renderer_exit(COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED, code);
  });
}

void View::raise_renderer_exit(COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code) {
  if (closed_) return;
  hang_ = 0;
  // Under way before the app hears of the failure; it lands among the app's
  // own reactions, as do the navigations that waited for the end.
  post_to_ui([self = Ref<View>::hold(this)] {
    self->show_engine_error_page();
    self->start_waiting();
  });
  auto args = make<ProcessFailedArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                                      reason, exit_code);
  ProcessFailed_.raise(static_cast<ICoreWebView2*>(this), args.get());
}

void View::start_waiting() {
  for (auto& navigation : std::exchange(waiting_, {})) navigation();
}

}  // namespace standin
