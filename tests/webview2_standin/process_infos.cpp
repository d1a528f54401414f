/*
 * Answers the queries on a process listing: the collection gives out entries, and each entry its
 * process and frames. Pointers handed out carry a reference that the caller must release, and a
 * null out parameter gets E_POINTER.
 */
#include "process_infos.h"

#include "out_value.h"

namespace standin {

HRESULT ProcessInfo::get_ProcessId(INT32* id) {
  return give(id_, id);
}
HRESULT ProcessInfo::get_Kind(COREWEBVIEW2_PROCESS_KIND* kind) {
  return give(kind_, kind);
}

HRESULT ProcessExtendedInfo::get_ProcessInfo(ICoreWebView2ProcessInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = Ref<ProcessInfo>(info_).detach();
  return S_OK;
}
// Each call wraps the frames in a new collection, so two calls return different objects.
HRESULT ProcessExtendedInfo::get_AssociatedFrameInfos(ICoreWebView2FrameInfoCollection** frames) {
  if (frames == nullptr) return E_POINTER;
  *frames = make<FrameInfos>(frames_).detach();
  return S_OK;
}

HRESULT ProcessExtendedInfos::get_Count(UINT32* count) {
  return give(static_cast<UINT32>(processes_.size()), count);
}
HRESULT ProcessExtendedInfos::GetValueAtIndex(UINT32 index,
                                              ICoreWebView2ProcessExtendedInfo** process) {
  if (process == nullptr) return E_POINTER;
  // With two processes, indexes 0 and 1 are valid; an empty list refuses every index.
  if (index >= processes_.size()) return E_INVALIDARG;
  *process = Ref<ProcessExtendedInfo>(processes_[index]).detach();
  return S_OK;
}

}  // namespace standin
