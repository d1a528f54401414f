// The view's host in a window of the backend: bounds, zoom, visibility, focus
// and the parent's moves, all kept for the test to read.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "counted.h"
#include "event_source.h"
#include "unimplemented.h"
#include "view.h"

namespace standin {

class Controller final : public Counted<UnimplementedICoreWebView2Controller4, Kind::Controller> {
 public:
  Controller(Ref<View> view, HWND parent);
  // The live controllers, oldest first.
  static const std::vector<Controller*>& live();

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override;
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override;
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(
      ICoreWebView2ZoomFactorChangedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override;

  // The controller of `view`, if it has one still open.
  static Controller* of(const View& view);
  // The engine's own change of the zoom, not the host's: "ZoomFactorChanged
  // runs when the ZoomFactor property of the WebView changes" other than by
  // the host.
  void engine_zoom(double zoom);

  View& view() const { return *view_.get(); }
  bool closed() const { return view_->closed(); }
  nlohmann::json state() const;

 private:
  ~Controller() override;
  nlohmann::json parent_origin() const;

  static constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

  Ref<View> view_;
  HWND parent_;
  RECT bounds_{};
  double zoom_ = 1.0;
  bool visible_ = true;
  bool allow_external_drop_ = true;
  bool closed_by_host_ = false;
  nlohmann::json visibility_changes_ = nlohmann::json::array();
  nlohmann::json focus_moves_ = nlohmann::json::array();
  int position_notices_ = 0;
  // Each NotifyParentWindowPositionChanged: the bounds and the parent's place
  // then, and how many placements (bounds set) came before it.
  nlohmann::json notices_ = nlohmann::json::array();
  int placements_ = 0;
  int engine_zooms_ = 0;
  EventSource<ICoreWebView2ZoomFactorChangedEventHandler> ZoomFactorChanged_;
};

}  // namespace standin
