// A view's hung page, as the engine reports it: RENDER_PROCESS_UNRESPONSIVE
// "every few seconds until the renderer process has become responsive
// again". The core's HangPrompt decides when to ask; the answer comes back
// from the dialog's thread to a message-only window of its own, on the main
// loop. The reference names no event for a page that answers again: the
// question is taken down when the view shows a new document or loses its
// render process, which end the hang for certain. Main thread only.
#pragma once

#include <windows.h>

#include <memory>

#include "shell/base/result.h"
#include "shell/load/hang_prompt.h"
#include "shell/webview2/page_loads.h"

namespace shell::webview2 {

class HangDialog;

class PageHang {
 public:
  // `view` must outlive the object; `product_name` titles the question.
  static Result<std::unique_ptr<PageHang>> create(LoadView& view, const std::string& product_name);
  PageHang(const PageHang&) = delete;
  PageHang& operator=(const PageHang&) = delete;
  ~PageHang();

  // The engine reports the page unresponsive (again, perhaps).
  void unresponsive();
  // The hang is over: a new document, or a new render process.
  void ended();

 private:
  PageHang(LoadView& view, HangQuestion question) : view_(view), question_(std::move(question)) {}
  void answered(bool reload);
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  LoadView& view_;
  const HangQuestion question_;
  HangPrompt prompt_;
  HWND hwnd_ = nullptr;  // for the dialog's answer
  std::shared_ptr<HangDialog> dialog_;
};

}  // namespace shell::webview2
