// The engine's processes as GetProcessExtendedInfos lists them: each one's
// id and kind, and for a renderer the frames it runs, the main frame with
// the FrameId that the view reports.
#pragma once

#include <vector>

#include "counted.h"
#include "fault_args.h"
#include "unimplemented.h"

namespace standin {

// An id and kind fixed at construction, so later calls give the same answers.
class ProcessInfo final : public Counted<UnimplementedICoreWebView2ProcessInfo, Kind::ProcessInfo> {
 public:
  ProcessInfo(INT32 id, COREWEBVIEW2_PROCESS_KIND kind) : id_(id), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessId(INT32* id) override;
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_PROCESS_KIND* kind) override;

 private:
  INT32 id_;
  COREWEBVIEW2_PROCESS_KIND kind_;
};

// One process with its frames. The ProcessInfo is made once, in the constructor, and every
// get_ProcessInfo call returns that same object.
class ProcessExtendedInfo final
    : public Counted<UnimplementedICoreWebView2ProcessExtendedInfo, Kind::ProcessInfo> {
 public:
  ProcessExtendedInfo(INT32 id, COREWEBVIEW2_PROCESS_KIND kind, std::vector<Ref<FrameInfo>> frames)
      : info_(make<ProcessInfo>(id, kind)), frames_(std::move(frames)) {}
  HRESULT STDMETHODCALLTYPE get_ProcessInfo(ICoreWebView2ProcessInfo** info) override;
  HRESULT STDMETHODCALLTYPE
  get_AssociatedFrameInfos(ICoreWebView2FrameInfoCollection** frames) override;

 private:
  Ref<ProcessInfo> info_;
  // Holds references, so the frame objects live at least as long as this entry.
  std::vector<Ref<FrameInfo>> frames_;
};

// A fixed list of entries: nothing here changes it after construction, so get_Count and
// GetValueAtIndex stay consistent with each other. All three classes are counted under
// Kind::ProcessInfo, so a listing of two processes accounts for five objects: the collection, two
// entries and two infos.
class ProcessExtendedInfos final
    : public Counted<UnimplementedICoreWebView2ProcessExtendedInfoCollection, Kind::ProcessInfo> {
 public:
  explicit ProcessExtendedInfos(std::vector<Ref<ProcessExtendedInfo>> processes)
      : processes_(std::move(processes)) {}
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override;
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                            ICoreWebView2ProcessExtendedInfo** process) override;

 private:
  std::vector<Ref<ProcessExtendedInfo>> processes_;
};

}  // namespace standin
