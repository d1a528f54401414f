/*
 * Answers a handler's questions about downloads, frames, the browser's exit and new windows,
 * mostly from values stored when the objects were made. Only the download arguments take answers
 * back: cancel, handled and the result path. Frames are read by walking: FrameInfos hands out an
 * iterator with its own list and position, which starts on the first frame and moves until none is
 * left.
 */
#include "fault_args.h"

#include "out_value.h"
#include "record.h"
#include "text.h"

namespace standin {

HRESULT DownloadOperation::get_Uri(LPWSTR* uri) {
  return hand_over(uri_, uri);
}
HRESULT DownloadOperation::get_ContentDisposition(LPWSTR* disposition) {
  return hand_over(content_disposition_, disposition);
}
HRESULT DownloadOperation::get_MimeType(LPWSTR* mime_type) {
  return hand_over(mime_type_, mime_type);
}

HRESULT DownloadStartingArgs::get_DownloadOperation(ICoreWebView2DownloadOperation** out) {
  // The caller gets its own reference, and operation_ keeps the one these arguments hold.
  if (out == nullptr) return E_POINTER;
  *out = Ref<DownloadOperation>(operation_).detach();
  return S_OK;
}
HRESULT DownloadStartingArgs::get_Cancel(BOOL* cancel) {
  return give<BOOL>(cancel_, cancel);
}
HRESULT DownloadStartingArgs::put_Cancel(BOOL cancel) {
  check_thread("ICoreWebView2DownloadStartingEventArgs::put_Cancel");
  cancel_ = cancel != FALSE;
  return S_OK;
}
HRESULT DownloadStartingArgs::get_ResultFilePath(LPWSTR* path) {
  return hand_over(result_file_path_, path);
}
HRESULT DownloadStartingArgs::put_ResultFilePath(LPCWSTR path) {
  check_thread("ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath");
  // Refused before the assignment, because assigning a null pointer to a std::wstring is
  // undefined. The earlier path stays in place.
  if (path == nullptr) return E_INVALIDARG;
  result_file_path_ = path;
  return S_OK;
}
HRESULT DownloadStartingArgs::get_Handled(BOOL* handled) {
  return give<BOOL>(handled_, handled);
}
HRESULT DownloadStartingArgs::put_Handled(BOOL handled) {
  check_thread("ICoreWebView2DownloadStartingEventArgs::put_Handled");
  handled_ = handled != FALSE;
  return S_OK;
}
HRESULT DownloadStartingArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  return gate_->take(deferral);
}

HRESULT FrameInfo::get_Name(LPWSTR* name) {
  return hand_over(name_, name);
}
HRESULT FrameInfo::get_Source(LPWSTR* source) {
  return hand_over(source_, source);
}

// Only main frames are named so far: none has a parent.
HRESULT FrameInfo::get_ParentFrameInfo(ICoreWebView2FrameInfo** parent) {
  return give<ICoreWebView2FrameInfo*>(nullptr, parent);
}
HRESULT FrameInfo::get_FrameId(UINT32* id) {
  return give(id_, id);
}
HRESULT FrameInfo::get_FrameKind(COREWEBVIEW2_FRAME_KIND* kind) {
  return give(kind_, kind);
}

HRESULT FrameInfoIterator::get_HasCurrent(BOOL* has) {
  return give<BOOL>(at_ < frames_.size(), has);
}
HRESULT FrameInfoIterator::GetCurrent(ICoreWebView2FrameInfo** frame) {
  if (frame == nullptr) return E_POINTER;
  // Past the last frame, or in an empty list, the call fails and leaves the caller's pointer as it
  // was.
  if (at_ >= frames_.size()) return E_INVALIDARG;
  *frame = Ref<FrameInfo>(frames_[at_]).detach();
  return S_OK;
}
HRESULT FrameInfoIterator::MoveNext(BOOL* has_next) {
  // The position stops at the end. With two frames the calls take at_ from 0 to 1 (TRUE), to 2
  // (FALSE), and then leave it at 2 (FALSE).
  if (at_ < frames_.size()) ++at_;
  return give<BOOL>(at_ < frames_.size(), has_next);
}

HRESULT FrameInfos::GetIterator(ICoreWebView2FrameInfoCollectionIterator** out) {
  if (out == nullptr) return E_POINTER;
  *out = make<FrameInfoIterator>(frames_).detach();
  return S_OK;
}

HRESULT BrowserProcessExitedArgs::get_BrowserProcessExitKind(
    COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* kind) {
  // Fixed: these arguments cannot describe a normal exit.
  return give(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED, kind);
}
HRESULT BrowserProcessExitedArgs::get_BrowserProcessId(UINT32* id) {
  return give<UINT32>(4242, id);
}

HRESULT WindowFeatures::get_HasPosition(BOOL* value) {
  // No position is ever offered, so the zeros from get_Left and get_Top are not coordinates the
  // page asked for.
  return give<BOOL>(FALSE, value);
}
HRESULT WindowFeatures::get_HasSize(BOOL* value) {
  return give<BOOL>(has_size_, value);
}
HRESULT WindowFeatures::get_Left(UINT32* value) {
  return give<UINT32>(0, value);
}
HRESULT WindowFeatures::get_Top(UINT32* value) {
  return give<UINT32>(0, value);
}
HRESULT WindowFeatures::get_Width(UINT32* value) {
  // Returned even when has_size_ is false, so a caller should ask get_HasSize first.
  return give(width_, value);
}
HRESULT WindowFeatures::get_Height(UINT32* value) {
  return give(height_, value);
}

}  // namespace standin
