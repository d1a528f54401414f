// The stand-in's COM objects: real reference counting, and a count of the
// live objects of each kind, so that a test can tell what the backend never
// released.
#pragma once

#include <unknwn.h>

#include <atomic>
#include <utility>

namespace standin {

enum class Kind : int {
  Environment,
  Controller,
  View,
  Settings,
  NavigationStartingArgs,
  ContentLoadingArgs,
  NavigationCompletedArgs,
  NewWindowRequestedArgs,
  ProcessFailedArgs,
  WebResourceRequestedArgs,
  Request,
  Response,
  RequestHeaders,
  ResponseHeaders,
  Deferral,
  DownloadStartingArgs,
  DownloadOperation,
  FrameInfo,  // the failed frames' infos, their collection and its iterator
  BrowserProcessExitedArgs,
  WindowFeatures,
  SourceChangedArgs,
  DOMContentLoadedArgs,
  ProcessInfo,  // the processes' infos and their collection
  PermissionRequestedArgs,
  Count,
};

const char* kind_name(Kind kind);
void count_created(Kind kind);
void count_destroyed(Kind kind);
int live_count(Kind kind);
int created_count(Kind kind);

// One owned reference.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  static Ref hold(T* raw) {
    if (raw) raw->AddRef();
    return adopt(raw);
  }
  static Ref adopt(T* raw) {
    Ref ref;
    ref.raw_ = raw;
    return ref;
  }
  Ref(const Ref& other) : raw_(other.raw_) {
    if (raw_) raw_->AddRef();
  }
  Ref(Ref&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~Ref() {
    if (raw_) raw_->Release();
  }
  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  // Hands the reference to an out-parameter.
  T* detach() { return std::exchange(raw_, nullptr); }

 private:
  T* raw_ = nullptr;
};

// IUnknown for a stand-in object: it answers for every interface of its
// base's chain (one line of inheritance, so one pointer for all) and counts
// itself among the live objects of `kKind` until its last release.
template <class Base, Kind kKind>
class Counted : public Base {
 public:
  Counted() { count_created(kKind); }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    bool known = IsEqualIID(iid, IID_IUnknown);
    for (const IID* link : Base::kChain) known = known || IsEqualIID(iid, *link);
    if (!known) return E_NOINTERFACE;
    *out = static_cast<Base*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() { count_destroyed(kKind); }

 private:
  std::atomic<ULONG> references_{1};
};

template <class T, class... Args>
Ref<T> make(Args&&... args) {
  return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace standin
