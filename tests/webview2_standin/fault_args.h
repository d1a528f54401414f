// The arguments of the engine's events that the stand-in raises to model the
// engine's reported behaviour: a navigation that becomes a download, the
// frames a failed frame process rendered, the browser process's exit, and
// the features a page asks of its new window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "counted.h"
#include "deferral.h"
#include "unimplemented.h"

namespace standin {

// Read-only facts about one download, held by DownloadStartingArgs and given to handlers through
// get_DownloadOperation. The three strings are fixed at construction.
class DownloadOperation final
    : public Counted<UnimplementedICoreWebView2DownloadOperation, Kind::DownloadOperation> {
 public:
  DownloadOperation(std::wstring uri, std::wstring content_disposition, std::wstring mime_type)
      : uri_(std::move(uri)),
        content_disposition_(std::move(content_disposition)),
        mime_type_(std::move(mime_type)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* disposition) override;
  HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mime_type) override;

 private:
  std::wstring uri_;
  std::wstring content_disposition_;
  std::wstring mime_type_;
};

// Carries a download about to start and collects what the handler decides: cancel it, mark it
// handled, or change the path of the result file. With a deferral these may be set after the event
// has returned, so the plain accessors give the final answer only once the gate has released its
// continuation.
class DownloadStartingArgs final
    : public Counted<UnimplementedICoreWebView2DownloadStartingEventArgs,
                     Kind::DownloadStartingArgs> {
 public:
  DownloadStartingArgs(Ref<DownloadOperation> operation, std::wstring result_file_path)
      : operation_(std::move(operation)), result_file_path_(std::move(result_file_path)) {}
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override;
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;

  // GetDeferral takes from this same gate, so a continuation passed to its after waits for each
  // deferral a handler took.
  const std::shared_ptr<DeferralGate>& gate() const { return gate_; }
  bool cancelled() const { return cancel_; }
  bool handled() const { return handled_; }
  const std::wstring& result_file_path() const { return result_file_path_; }

 private:
  Ref<DownloadOperation> operation_;
  // Starts as the path given by the creator; a handler that never calls put_ResultFilePath leaves
  // that path in force.
  std::wstring result_file_path_;
  bool cancel_ = false;
  bool handled_ = false;
  std::shared_ptr<DeferralGate> gate_ = DeferralGate::create();
};

// A frame's id and kind are known only when a process list names it
// ("FrameId will only be populated (non-zero) when obtained calling
// AssociatedFrameInfos"); a failed process's frames have neither.
class FrameInfo final : public Counted<UnimplementedICoreWebView2FrameInfo2, Kind::FrameInfo> {
 public:
  FrameInfo(std::wstring name, std::wstring source, UINT32 id = 0,
            COREWEBVIEW2_FRAME_KIND kind = COREWEBVIEW2_FRAME_KIND_UNKNOWN)
      : name_(std::move(name)), source_(std::move(source)), id_(id), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
  HRESULT STDMETHODCALLTYPE get_ParentFrameInfo(ICoreWebView2FrameInfo** parent) override;
  HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* id) override;
  HRESULT STDMETHODCALLTYPE get_FrameKind(COREWEBVIEW2_FRAME_KIND* kind) override;

 private:
  std::wstring name_;
  std::wstring source_;
  UINT32 id_;
  COREWEBVIEW2_FRAME_KIND kind_;
};

// A forward-only cursor over a list of its own. It cannot be reset, so a second pass needs a new
// iterator from FrameInfos::GetIterator. It shares Kind::FrameInfo with the frames and their
// collection, so that kind does not tell the three apart.
class FrameInfoIterator final
    : public Counted<UnimplementedICoreWebView2FrameInfoCollectionIterator, Kind::FrameInfo> {
 public:
  explicit FrameInfoIterator(std::vector<Ref<FrameInfo>> frames) : frames_(std::move(frames)) {}
  HRESULT STDMETHODCALLTYPE get_HasCurrent(BOOL* has) override;
  HRESULT STDMETHODCALLTYPE GetCurrent(ICoreWebView2FrameInfo** frame) override;
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override;

 private:
  std::vector<Ref<FrameInfo>> frames_;
  // Index of the current frame, from 0 to frames_.size(). The upper end means there is none, which
  // is how an empty list starts out.
  std::size_t at_ = 0;
};

// Gives each GetIterator call a fresh iterator with its own copy of the list, so two walks do not
// disturb each other. The copies share the FrameInfo objects.
class FrameInfos final
    : public Counted<UnimplementedICoreWebView2FrameInfoCollection, Kind::FrameInfo> {
 public:
  explicit FrameInfos(std::vector<Ref<FrameInfo>> frames) : frames_(std::move(frames)) {}
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2FrameInfoCollectionIterator** out) override;

 private:
  std::vector<Ref<FrameInfo>> frames_;
};

// Has no state: both getters return constants, so each browser exit looks the same to a handler.
class BrowserProcessExitedArgs final
    : public Counted<UnimplementedICoreWebView2BrowserProcessExitedEventArgs,
                     Kind::BrowserProcessExitedArgs> {
 public:
  HRESULT STDMETHODCALLTYPE
  get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override;
};

// The page's window.open features; a size when the page gave one.
class WindowFeatures final
    : public Counted<UnimplementedICoreWebView2WindowFeatures, Kind::WindowFeatures> {
 public:
  WindowFeatures(bool has_size, UINT32 width, UINT32 height)
      : has_size_(has_size), width_(width), height_(height) {}
  HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_Left(UINT32* value) override;
  HRESULT STDMETHODCALLTYPE get_Top(UINT32* value) override;
  HRESULT STDMETHODCALLTYPE get_Width(UINT32* value) override;
  HRESULT STDMETHODCALLTYPE get_Height(UINT32* value) override;

 private:
  // Tells whether width_ and height_ mean anything. They are stored and returned without regard to
  // it: built with (false, 0, 0), the getters give FALSE and two zeros, which are no request for
  // an empty window.
  bool has_size_;
  UINT32 width_;
  UINT32 height_;
};

}  // namespace standin
