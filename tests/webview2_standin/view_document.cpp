// A navigation's answer replacing the page, with the document's events in
// the order the reference gives: "SourceChanged runs before ContentLoading
// for navigation to a new document", "HistoryChanged runs after
// SourceChanged and ContentLoading", DOMContentLoaded "when the initial html
// document has been parsed", then NavigationCompleted. Each navigation's
// report lists them as raised.
#include "counted.h"
#include "event_args.h"
#include "ui_thread.h"
#include "unimplemented.h"
#include "view.h"

namespace standin {
namespace {

class SourceChangedArgs final
    : public Counted<UnimplementedICoreWebView2SourceChangedEventArgs, Kind::SourceChangedArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
};

class DOMContentLoadedArgs final
    : public Counted<UnimplementedICoreWebView2DOMContentLoadedEventArgs,
                     Kind::DOMContentLoadedArgs> {
 public:
  explicit DOMContentLoadedArgs(UINT64 id) : id_(id) {}
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    if (id == nullptr) return E_POINTER;
    *id = id_;
    return S_OK;
  }

 private:
  UINT64 id_;
};

}  // namespace

void View::commit_document(std::shared_ptr<Attempt> attempt, const std::wstring& uri) {
  auto* self = static_cast<ICoreWebView2*>(this);
  nlohmann::json& events = attempt->report["events"] = nlohmann::json::array();
  // Not for a page refresh: the address stays.
  const bool source_changes = source_ != uri;
  source_ = uri;
  if (source_changes) {
    auto changed = make<SourceChangedArgs>();
    SourceChanged_.raise(self, changed.get());
    events.push_back("SourceChanged");
  }
  auto loading = make<ContentLoadingArgs>(attempt->id);
  ContentLoading_.raise(self, loading.get());
  events.push_back("ContentLoading");
  HistoryChanged_.raise(self, static_cast<IUnknown*>(nullptr));
  events.push_back("HistoryChanged");
  // Every document the stand-in loads is titled with its address.
  title_ = L"page " + uri;
  DocumentTitleChanged_.raise(self, static_cast<IUnknown*>(nullptr));
  post_to_ui([view = Ref<View>::hold(this), attempt] {
    auto parsed = make<DOMContentLoadedArgs>(attempt->id);
    view->DOMContentLoaded_.raise(static_cast<ICoreWebView2*>(view.get()), parsed.get());
    attempt->report["events"].push_back("DOMContentLoaded");
    post_to_ui([view, attempt] {
      attempt->report["events"].push_back("NavigationCompleted");
      view->complete(attempt, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200);
    });
  });
}

}  // namespace standin
