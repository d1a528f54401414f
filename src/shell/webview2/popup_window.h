// Windows that pages open for themselves once the gesture check and the
// new-window policy let them: a frame of the shell's own around a view made
// in the same environment, with the opener's settings, scripts and policies
// (navigation, new windows, page-load lines), handed to the engine as the
// page's new window, so that the page gets its handle and the pop-up its
// `opener`. Not shell windows: not in the registry, never found by label,
// their label at the bridge is empty. They close with the shell window whose
// pages opened them, or their own. Main thread only.
#pragma once

#include <WebView2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/base/result.h"
#include "shell/browsing/popup_rules.h"
#include "shell/runtime/window.h"
#include "shell/webview2/engine.h"
#include "shell/webview2/frame_window.h"
#include "shell/webview2/resource_requests.h"
#include "shell/webview2/task_window.h"

namespace shell::webview2 {

class PopupWindows {
 public:
  // The pop-ups of the shell window built from `spec`, showing its views'
  // pages. `engine` and `opener_frame` must outlive the set.
  static Result<std::unique_ptr<PopupWindows>> create(Engine& engine, const WindowSpec& spec,
                                                      const ResourceServices& services,
                                                      const FrameWindow& opener_frame);
  PopupWindows(const PopupWindows&) = delete;
  PopupWindows& operator=(const PopupWindows&) = delete;
  ~PopupWindows();

  // A page's request for a new window, from any view of the set's shell
  // window. One the core's rules allow gets a window, sized as its page
  // asks; the engine holds the page's request (a deferral) while the window
  // is built from the loop, outside the engine's event.
  void requested(ICoreWebView2NewWindowRequestedEventArgs* args, const NewWindowHandler& policy);
  // The browser process ended under the set's views.
  void browser_ended() { requests_.browser_ended(); }

 private:
  class Popup;

  PopupWindows(Engine& engine, const WindowSpec& spec, const ResourceServices& services,
               const FrameWindow& opener_frame, std::unique_ptr<TaskWindow> tasks);
  void hold(ICoreWebView2NewWindowRequestedEventArgs* args, const std::string& url);
  void build(ICoreWebView2NewWindowRequestedEventArgs* args, const std::string& url);

  Engine& engine_;
  const WindowSpec spec_;
  const ResourceServices services_;
  const FrameWindow& opener_frame_;
  NewWindowRequests requests_;
  std::vector<std::unique_ptr<Popup>> windows_;
  // Last, so that a build still queued is dropped before the windows go.
  std::unique_ptr<TaskWindow> tasks_;
};

}  // namespace shell::webview2
