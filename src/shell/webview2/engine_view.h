// The browser view that fills a shell window: the engine's controller and
// view, its settings, the window's scripts for every frame, and the view's
// callbacks. Main thread only.
#pragma once

#include <WebView2.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/load/frame_recovery.h"
#include "shell/runtime/window.h"
#include "shell/webview2/com_ptr.h"
#include "shell/webview2/engine.h"
#include "shell/webview2/page_loads.h"
#include "shell/webview2/resource_requests.h"

namespace shell::webview2 {

class HungPage;
class PopupWindows;

class EngineView final : private LoadView {
 public:
  // Called, on the engine's event, when the browser process ended under the
  // view, with the address it showed.
  using LostHandler = std::function<void(const std::string& address)>;

  // Serves the message loop until the view exists inside `parent`, at
  // `zoom`; it has then begun to load `url`. Its pages' pop-ups go to
  // `popups`. `engine` and `popups` must outlive the view.
  static Result<std::unique_ptr<EngineView>> create(Engine& engine, HWND parent,
                                                    const WindowSpec& spec, const std::string& url,
                                                    ResourceServices services, PopupWindows& popups,
                                                    LostHandler lost, double zoom);
  // The same view, never navigated, for a page's new window: open_as hands
  // it to the engine's request.
  static Result<std::unique_ptr<EngineView>> prepare(Engine& engine, HWND parent,
                                                     const WindowSpec& spec,
                                                     ResourceServices services,
                                                     PopupWindows& popups);
  EngineView(const EngineView&) = delete;
  EngineView& operator=(const EngineView&) = delete;
  ~EngineView() override;

  // The page's new window is this view; false if the engine refused it.
  bool open_as(ICoreWebView2NewWindowRequestedEventArgs* request);
  ICoreWebView2* core() const { return view_.get(); }
  void navigate(const std::string& url) override;
  // Each resize tells the engine of the window's place too (parent_moved).
  void resize(RECT bounds);
  // Resized and zoomed at once, so that a page whose layout size stays the
  // same is drawn once, at the new size.
  void resize(RECT bounds, double zoom);
  // The window's keyboard focus goes on into the page.
  void focus();
  // The window moved: the engine places its own pop-ups (lists, pickers) from it.
  void parent_moved();
  // Hidden while the window is minimized.
  void set_visible(bool visible);

 private:
  EngineView(Engine& engine, const WindowSpec& spec, ResourceServices services,
             PopupWindows& popups);
  Result<void> attach(HWND parent);
  void apply_settings();
  Result<void> add_scripts(const std::vector<std::string>& sources);
  void connect_events();
  void serve_private_schemes();
  void answer_permissions();
  void show_html(const std::string& html) override;
  std::string address() const override;

  HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args, bool top_level);
  HRESULT on_zoom_changed();
  HRESULT on_content_loading(ICoreWebView2ContentLoadingEventArgs* args);
  HRESULT on_navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void reload_frames(ICoreWebView2ProcessFailedEventArgs* args);
  HRESULT on_download_starting(ICoreWebView2DownloadStartingEventArgs* args);

  Engine& engine_;
  const NavigationHandler on_navigation_;
  const NewWindowHandler on_new_window_;
  const ResourceServices services_;
  PopupWindows& popups_;
  LostHandler lost_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
  std::unique_ptr<PageLoads> loads_;
  std::unique_ptr<HungPage> hang_;
  FrameRecovery frames_;
  // The address the shell last sent the view to, until its navigation starts.
  std::string sent_by_shell_;
  double zoom_ = 1.0;  // the window's fit's, which the view keeps
};

}  // namespace shell::webview2
