/*
 * Keeps what the host sets on a view's controller and logs the calls, so that `state` can show the
 * test both the final values and how they came about. Whether it is closed is asked of the view,
 * so a view ended by a process failure closes its controller too; most setters then return
 * `kClosed` and record nothing. The constructor and destructor keep the list of live controllers,
 * through which `of` finds the one for a view. Host calls change the zoom silently, while
 * `engine_zoom` also raises the event.
 */
#include "controller.h"

#include "record.h"

namespace standin {
namespace {

// Allocated once and never freed, so a controller destroyed late in the process's exit still finds
// the list. It holds plain pointers and keeps no controller alive.
std::vector<Controller*>& live_controllers() {
  static auto* controllers = new std::vector<Controller*>;
  return *controllers;
}

}  // namespace

Controller::Controller(Ref<View> view, HWND parent) : view_(std::move(view)), parent_(parent) {
  live_controllers().push_back(this);
}

Controller::~Controller() {
  std::erase(live_controllers(), this);
}

const std::vector<Controller*>& Controller::live() {
  return live_controllers();
}

HRESULT Controller::get_IsVisible(BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  *visible = visible_;
  return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  check_thread("ICoreWebView2Controller::put_IsVisible");
  if (closed()) return kClosed;
  visible_ = visible != FALSE;
  // Logged on each accepted call, even when the value is the same as before, so repeated calls can
  // be seen.
  visibility_changes_.push_back(visible_);
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  if (bounds == nullptr) return E_POINTER;
  *bounds = bounds_;
  return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  check_thread("ICoreWebView2Controller::put_Bounds");
  if (closed()) return kClosed;
  bounds_ = bounds;
  ++placements_;
  return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* zoom) {
  if (zoom == nullptr) return E_POINTER;
  *zoom = zoom_;
  return S_OK;
}

// "Specifying a zoomFactor less than or equal to 0 is not allowed." The
// engine's own range is wider than any zoom the backend sets.
HRESULT Controller::put_ZoomFactor(double zoom) {
  check_thread("ICoreWebView2Controller::put_ZoomFactor");
  if (closed()) return kClosed;
  // Written as a negation so that NaN is refused too: `zoom <= 0` is false for NaN and would let
  // it through.
  if (!(zoom > 0)) return E_INVALIDARG;
  zoom_ = zoom;
  return S_OK;
}

// Both or neither.
HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double zoom) {
  check_thread("ICoreWebView2Controller::SetBoundsAndZoomFactor");
  if (closed()) return kClosed;
  if (!(zoom > 0)) return E_INVALIDARG;
  bounds_ = bounds;
  zoom_ = zoom;
  ++placements_;
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  check_thread("ICoreWebView2Controller::MoveFocus");
  if (closed()) return kClosed;
  focus_moves_.push_back(static_cast<int>(reason));
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  if (parent == nullptr) return E_POINTER;
  *parent = parent_;
  return S_OK;
}

HRESULT Controller::put_ParentWindow(HWND parent) {
  check_thread("ICoreWebView2Controller::put_ParentWindow");
  if (closed()) return kClosed;
  parent_ = parent;
  return S_OK;
}

// Stores a snapshot, since bounds and parent may change later. If bounds are set, a notice is
// given and bounds are set again, the notice says "after_placements" 1 while the final
// "placements" is 2, which shows the order of the calls.
HRESULT Controller::NotifyParentWindowPositionChanged() {
  check_thread("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
  if (closed()) return kClosed;
  ++position_notices_;
  // What the engine would place its composition by, then.
  notices_.push_back({{"bounds", {bounds_.left, bounds_.top, bounds_.right, bounds_.bottom}},
                      {"origin", parent_origin()},
                      {"after_placements", placements_}});
  return S_OK;
}

// `closed_by_host_` tells this close from one where only the view was closed, as after a browser
// process's end. The zoom handlers are dropped as well, which releases what the host registered. A
// repeated call succeeds.
HRESULT Controller::Close() {
  check_thread("ICoreWebView2Controller::Close");
  closed_by_host_ = true;
  ZoomFactorChanged_.clear();
  view_->close();
  return S_OK;
}

// `hold` adds a reference and `detach` gives it up to the caller, who must release it; otherwise
// the view stays in the live count.
HRESULT Controller::get_CoreWebView2(ICoreWebView2** view) {
  if (view == nullptr) return E_POINTER;
  if (closed()) return kClosed;
  *view = Ref<ICoreWebView2>::hold(view_.get()).detach();
  return S_OK;
}

HRESULT Controller::get_AllowExternalDrop(BOOL* allow) {
  if (allow == nullptr) return E_POINTER;
  *allow = allow_external_drop_;
  return S_OK;
}

HRESULT Controller::put_AllowExternalDrop(BOOL allow) {
  check_thread("ICoreWebView2Controller4::put_AllowExternalDrop");
  allow_external_drop_ = allow != FALSE;
  return S_OK;
}

HRESULT Controller::add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                          EventRegistrationToken* token) {
  check_thread("ICoreWebView2Controller::add_ZoomFactorChanged");
  return closed() ? kClosed : ZoomFactorChanged_.add(handler, token);
}

HRESULT Controller::remove_ZoomFactorChanged(EventRegistrationToken token) {
  return ZoomFactorChanged_.remove(token);
}

// Compares addresses, so it must be given the view object itself. A closed controller is passed
// over even while it is still referenced.
Controller* Controller::of(const View& view) {
  for (Controller* controller : live_controllers()) {
    if (&controller->view() == &view && !controller->closed()) return controller;
  }
  return nullptr;
}

// The new value is stored before the event, so a handler that reads the zoom sees the engine's. A
// handler may set it back from inside the event: the host's setters raise nothing, so this does
// not loop.
void Controller::engine_zoom(double zoom) {
  zoom_ = zoom;
  ++engine_zooms_;
  ZoomFactorChanged_.raise(static_cast<ICoreWebView2Controller*>(this), nullptr);
}

// The parent's client area's top-left corner on the screen.
nlohmann::json Controller::parent_origin() const {
  POINT origin{0, 0};
  ClientToScreen(parent_, &origin);
  return {origin.x, origin.y};
}

// "parent_origin" is where the parent is now; the origins inside "notices" are from the time of
// each notice.
nlohmann::json Controller::state() const {
  return {{"view", view_->state()},
          {"closed", closed()},
          {"closed_by_host", closed_by_host_},
          {"parent", reinterpret_cast<std::uintptr_t>(parent_)},
          {"bounds", {bounds_.left, bounds_.top, bounds_.right, bounds_.bottom}},
          {"zoom_factor", zoom_},
          {"engine_zooms", engine_zooms_},
          {"visible", visible_},
          {"visibility_changes", visibility_changes_},
          {"focus_moves", focus_moves_},
          {"position_notices", position_notices_},
          {"notices", notices_},
          {"placements", placements_},
          {"parent_origin", parent_origin()},
          {"allow_external_drop", allow_external_drop_}};
}

}  // namespace standin
