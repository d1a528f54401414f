// A view's hung page on WebView2: RENDER_PROCESS_UNRESPONSIVE, which the
// engine raises "every few seconds until the renderer process has become
// responsive again" and nothing after, fed to the core's HungPage; its steps
// carried out in the task dialog and a timer. The dialog's answer and the
// timer come to a message-only window of its own, on the main loop. Main
// thread only.
#pragma once

#include <windows.h>

#include <memory>

#include "shell/base/result.h"
#include "shell/load/hung_page.h"
#include "shell/webview2/page_loads.h"

namespace shell::webview2 {

class HungPageDialog;

class HungPage {
 public:
  // `view` must outlive the object; `product_name` titles the question.
  static Result<std::unique_ptr<HungPage>> create(LoadView& view, const std::string& product_name);
  HungPage(const HungPage&) = delete;
  HungPage& operator=(const HungPage&) = delete;
  ~HungPage();

  // The engine reports the page unresponsive (again, perhaps).
  void unresponsive() { carry_out(page_.unresponsive(shell::HungPage::Clock::now())); }
  // The hang is over: a new document, or a new render process.
  void ended() { carry_out(page_.responsive()); }

 private:
  HungPage(LoadView& view, HungPageQuestion question)
      : view_(view), question_(std::move(question)) {}
  void carry_out(const HungPageSteps& steps);
  void take_down();
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  LoadView& view_;
  const HungPageQuestion question_;
  shell::HungPage page_{shell::HungPage::Reports::Repeated};
  HWND hwnd_ = nullptr;  // for the dialog's answer and the timer
  std::shared_ptr<HungPageDialog> dialog_;
};

}  // namespace shell::webview2
