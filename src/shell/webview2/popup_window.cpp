#include "shell/webview2/popup_window.h"

#include <algorithm>
#include <utility>

#include "shell/webview2/com_object.h"
#include "shell/webview2/engine_strings.h"
#include "shell/webview2/engine_view.h"

namespace shell::webview2 {
namespace {

WindowSpec frame_spec(const std::string& url, PopupSize size) {
  WindowSpec spec;
  // The page's title replaces the address once it has one.
  spec.title = url;
  spec.inner_size = {size.width, size.height};
  return spec;
}

// The largest page area, in logical pixels, whose frame fits the work area
// of the monitor that shows `opener`; measured with the widest frame a
// window of the shell's can have, caption and sizing border.
PopupSize page_room(HWND opener) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(opener, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return kDefaultPopupSize;
  }
  const UINT dpi = GetDpiForWindow(opener) != 0 ? GetDpiForWindow(opener) : USER_DEFAULT_SCREEN_DPI;
  RECT frame{};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  const RECT& work = monitor.rcWork;
  const auto logical = [dpi](LONG physical) {
    return MulDiv(static_cast<int>(physical), USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi));
  };
  return {logical((work.right - work.left) - (frame.right - frame.left)),
          logical((work.bottom - work.top) - (frame.bottom - frame.top))};
}

// window.open's width and height, if the page gave them.
std::optional<PopupSize> requested_size(ICoreWebView2NewWindowRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WindowFeatures> features;
  BOOL has_size = FALSE;
  UINT32 width = 0;
  UINT32 height = 0;
  if (FAILED(args->get_WindowFeatures(features.put())) || !features ||
      FAILED(features->get_HasSize(&has_size)) || !has_size ||
      FAILED(features->get_Width(&width)) || FAILED(features->get_Height(&height))) {
    return std::nullopt;
  }
  return PopupSize{static_cast<int>(std::min<UINT32>(width, INT32_MAX)),
                   static_cast<int>(std::min<UINT32>(height, INT32_MAX))};
}

}  // namespace

class PopupWindows::Popup final : private FrameEvents {
 public:
  static Result<std::unique_ptr<Popup>> create(PopupWindows& set, const std::string& url,
                                               ICoreWebView2NewWindowRequestedEventArgs* args) {
    std::unique_ptr<Popup> popup(new Popup);
    const PopupSize size = popup_size(requested_size(args), page_room(set.opener_frame_.hwnd()));
    auto frame = FrameWindow::create(frame_spec(url, size), set.opener_frame_.icon(), *popup);
    if (!frame) return frame.error();
    popup->frame_ = std::move(frame).value();
    auto view =
        EngineView::prepare(set.engine_, popup->frame_->hwnd(), set.spec_, set.services_, set);
    if (!view) return view.error();
    popup->view_ = std::move(view).value();
    popup->follow_page();
    if (GetFocus() == popup->frame_->hwnd()) popup->view_->focus();
    return popup;
  }

  EngineView* view() const { return view_.get(); }
  bool closed() const { return view_ == nullptr; }

 private:
  Popup() = default;

  // The page's title on the frame, and the page's own window.close().
  void follow_page() {
    EventRegistrationToken token;
    view_->core()->add_DocumentTitleChanged(
        make_callback<ICoreWebView2DocumentTitleChangedEventHandler>(
            IID_ICoreWebView2DocumentTitleChangedEventHandler,
            [this](ICoreWebView2* core, IUnknown*) {
              LPWSTR title = nullptr;
              if (SUCCEEDED(core->get_DocumentTitle(&title))) {
                frame_->set_title(take_engine_string(title));
              }
              return S_OK;
            })
            .get(),
        &token);
    view_->core()->add_WindowCloseRequested(
        make_callback<ICoreWebView2WindowCloseRequestedEventHandler>(
            IID_ICoreWebView2WindowCloseRequestedEventHandler,
            [this](ICoreWebView2*, IUnknown*) {
              frame_->close();
              return S_OK;
            })
            .get(),
        &token);
  }

  // A pop-up closes without asking.
  bool close_requested() override { return false; }
  void client_resized(RECT client) override {
    if (view_) view_->resize(client);
  }
  void shown(bool visible) override {
    if (view_) view_->set_visible(visible);
  }
  void focused() override {
    if (view_) view_->focus();
  }
  void moved() override {
    if (view_) view_->parent_moved();
  }
  // The view goes with the window; the rest when the set next looks.
  void destroyed() override { view_.reset(); }

  std::unique_ptr<FrameWindow> frame_;
  std::unique_ptr<EngineView> view_;
};

Result<std::unique_ptr<PopupWindows>> PopupWindows::create(Engine& engine, const WindowSpec& spec,
                                                           const ResourceServices& services,
                                                           const FrameWindow& opener_frame) {
  auto tasks = TaskWindow::create();
  if (!tasks) return tasks.error();
  return std::unique_ptr<PopupWindows>(
      new PopupWindows(engine, spec, services, opener_frame, std::move(tasks).value()));
}

PopupWindows::PopupWindows(Engine& engine, const WindowSpec& spec, const ResourceServices& services,
                           const FrameWindow& opener_frame, std::unique_ptr<TaskWindow> tasks)
    : engine_(engine),
      spec_(spec),
      // No window label, and no local address its pages may reach unasked.
      services_{services.assets, services.bridge, std::string(), services.debug_log, std::string()},
      opener_frame_(opener_frame),
      tasks_(std::move(tasks)) {}

PopupWindows::~PopupWindows() = default;

// Refused, and every request without a user's gesture: handled with no
// window. The page then gets a window object that never loads; the engine
// has no way to give it null.
void PopupWindows::requested(ICoreWebView2NewWindowRequestedEventArgs* args,
                             const NewWindowHandler& policy) {
  LPWSTR raw = nullptr;
  args->get_Uri(&raw);
  std::string url = take_engine_string(raw);
  if (url.empty()) url = "about:blank";
  BOOL gesture = FALSE;
  args->get_IsUserInitiated(&gesture);
  const NewWindowStep step = requests_.requested(
      gesture != FALSE, [&] { return !policy || policy(url) == NewWindowResponse::Allow; });
  if (step == NewWindowStep::Refuse) {
    args->put_Handled(TRUE);
    return;
  }
  hold(args, url);
}

void PopupWindows::hold(ICoreWebView2NewWindowRequestedEventArgs* args, const std::string& url) {
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.put())) || !deferral) {
    // Without a deferral the request cannot wait for the window: no pop-up
    // leaves the program's rules for the engine's own window.
    args->put_Handled(TRUE);
    return;
  }
  tasks_->post([this, request = ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::hold(args),
                deferral, url] {
    if (requests_.due() == NewWindowStep::Build) {
      build(request.get(), url);
    } else {
      request->put_Handled(TRUE);
    }
    deferral->Complete();
  });
}

// "AddScriptToExecuteOnDocumentCreated has to be called and completed before
// setting NewWindow": the view has its settings, scripts and handlers when it
// is handed over. A window that cannot be built leaves the page a window
// object that never loads.
void PopupWindows::build(ICoreWebView2NewWindowRequestedEventArgs* args, const std::string& url) {
  std::erase_if(windows_, [](const std::unique_ptr<Popup>& popup) { return popup->closed(); });
  args->put_Handled(TRUE);
  auto popup = Popup::create(*this, url, args);
  if (!popup) return;
  if (popup.value()->view()->open_as(args)) windows_.push_back(std::move(popup).value());
}

}  // namespace shell::webview2
