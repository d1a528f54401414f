// An owning pointer to a COM interface: one reference, released on every path.
#pragma once

#include <unknwn.h>

#include <utility>

namespace shell::webview2 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a reference of its own.
  static ComPtr hold(T* raw) {
    if (raw) raw->AddRef();
    return adopt(raw);
  }
  // Takes over the reference the caller owns.
  static ComPtr adopt(T* raw) {
    ComPtr ptr;
    ptr.raw_ = raw;
    return ptr;
  }
  ComPtr(const ComPtr& other) : raw_(other.raw_) {
    if (raw_) raw_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~ComPtr() {
    if (raw_) raw_->Release();
  }

  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }

  // For an out-parameter: drops what is held and lends the slot.
  T** put() {
    *this = nullptr;
    return &raw_;
  }

  // Another interface of the same object; null when it has none.
  template <class U>
  ComPtr<U> query(const IID& iid) const {
    ComPtr<U> other;
    if (raw_) raw_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* raw_ = nullptr;
};

}  // namespace shell::webview2
