// A view's hung page on WebView2: RENDER_PROCESS_UNRESPONSIVE, which the
// engine raises "every few seconds until the renderer process has become
// responsive again" and nothing after, fed to the core's HungPage; its steps
// carried out in the task dialog and a timer; "重新加载" ends the renderer
// of the view's main frame and loads the page afresh at once, the engine's
// report of that end being the shell's own. The dialog's answer and the
// timer come to a message-only window of its own, on the main loop. Main
// thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>

#include "shell/base/result.h"
#include "shell/load/hung_page.h"
#include "shell/webview2/page_loads.h"

namespace shell::webview2 {

class HungPageDialog;

class HungPage {
 public:
  // Ends the renderer of the view's main frame; calls back once, true when
  // it did.
  using EndRenderer = std::function<void(std::function<void(bool ended)>)>;
  using DebugLog = std::function<void(std::string_view line)>;

  // `loads` must outlive the object; `product_name` titles the question.
  static Result<std::unique_ptr<HungPage>> create(PageLoads& loads, const std::string& product_name,
                                                  EndRenderer end_renderer, DebugLog debug_log);
  HungPage(const HungPage&) = delete;
  HungPage& operator=(const HungPage&) = delete;
  ~HungPage();

  // The engine reports the page unresponsive (again, perhaps).
  void unresponsive() { carry_out(page_.unresponsive(shell::HungPage::Clock::now())); }
  // The view shows a new document.
  void new_document() { carry_out(page_.new_document(shell::HungPage::Clock::now())); }
  // The hang is over: a new render process.
  void ended() { carry_out(page_.responsive()); }

 private:
  HungPage(PageLoads& loads, HungPageQuestion question, EndRenderer end_renderer,
           DebugLog debug_log)
      : loads_(loads),
        question_(std::move(question)),
        end_renderer_(std::move(end_renderer)),
        debug_log_(std::move(debug_log)) {}
  void carry_out(const HungPageSteps& steps);
  void restart();
  void take_down();
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  PageLoads& loads_;
  const HungPageQuestion question_;
  const EndRenderer end_renderer_;
  const DebugLog debug_log_;
  // Held while the object lives: the renderer's end is reported after a wait.
  const std::shared_ptr<int> lifetime_ = std::make_shared<int>();
  shell::HungPage page_{shell::HungPage::Reports::Repeated};
  HWND hwnd_ = nullptr;  // for the dialog's answer and the timer
  std::shared_ptr<HungPageDialog> dialog_;
};

}  // namespace shell::webview2
