// COM objects of our own: reference counting and QueryInterface for objects
// that the engine calls back, and completion handlers made from lambdas.
#pragma once

#include <WebView2.h>
#include <unknwn.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "shell/base/callback_boundary.h"
#include "shell/webview2/com_ptr.h"

namespace shell::webview2 {

// Implements IUnknown for `First` and `More`, answering for IUnknown and for
// each interface's IID, given in the same order. The object starts with the
// one reference its creator owns.
template <class First, class... More>
class ComObject : public First, public More... {
 public:
  template <class... Iids>
  explicit ComObject(const IID& first, const Iids&... more) : iids_{&first, &more...} {
    static_assert(sizeof...(Iids) == sizeof...(More), "one IID per interface");
  }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = IsEqualIID(riid, IID_IUnknown) ? static_cast<First*>(this)
                                          : interface_for<0, First, More...>(riid);
    if (*out == nullptr) return E_NOINTERFACE;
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
  virtual ~ComObject() = default;

 private:
  template <std::size_t Index, class Interface, class... Rest>
  void* interface_for(REFIID riid) {
    if (IsEqualIID(riid, *iids_[Index])) return static_cast<Interface*>(this);
    if constexpr (sizeof...(Rest) > 0) {
      return interface_for<Index + 1, Rest...>(riid);
    } else {
      return nullptr;
    }
  }

  const std::array<const IID*, 1 + sizeof...(More)> iids_;
  std::atomic<ULONG> references_{1};
};

template <class Interface, class Method>
class Callback;

// A handler whose Invoke runs `body`; an exception escaping it is fatal, as
// it would otherwise unwind through the engine's frames.
template <class Interface, class Owner, class... Args>
class Callback<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final
    : public ComObject<Interface> {
 public:
  using Body = std::function<HRESULT(Args...)>;
  Callback(const IID& iid, Body body) : ComObject<Interface>(iid), body_(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return at_callback_boundary("an engine callback", [&] { return body_(args...); });
  }

 private:
  Body body_;
};

// make_callback<ICoreWebView2...Handler>(IID_ICoreWebView2...Handler, lambda)
template <class Interface, class Body>
ComPtr<Interface> make_callback(const IID& iid, Body body) {
  using Handler = Callback<Interface, decltype(&Interface::Invoke)>;
  return ComPtr<Interface>::adopt(new Handler(iid, typename Handler::Body(std::move(body))));
}

// Adds `body` as the handler of one of `source`'s events, through the event's
// add_ method:
//   listen(view, &ICoreWebView2::add_ContentLoading,
//          IID_ICoreWebView2ContentLoadingEventHandler, lambda);
// The token is written to `token` where the handler is to be removed later.
template <class Source, class Declaring, class Handler, class Body>
HRESULT listen(Source* source,
               HRESULT (STDMETHODCALLTYPE Declaring::*add)(Handler*, EventRegistrationToken*),
               const IID& iid, Body body, EventRegistrationToken* token = nullptr) {
  EventRegistrationToken unused{};
  return (source->*add)(make_callback<Handler>(iid, std::move(body)).get(),
                        token != nullptr ? token : &unused);
}

}  // namespace shell::webview2
