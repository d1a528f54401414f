// COM objects of our own: reference counting and QueryInterface for objects
// that the engine calls back, and completion handlers made from lambdas.
#pragma once

#include <eventtoken.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "shell/base/callback_boundary.h"
#include "shell/webview2/com_ptr.h"

namespace shell::webview2 {

// Implements IUnknown for `Interface`, answering for `iid` and IUnknown. The
// object starts with the one reference its creator owns.
template <class Interface>
class ComObject : public Interface {
 public:
  explicit ComObject(const IID& iid) : iid_(iid) {}
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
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
  const IID& iid_;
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

// Adds `body` as a handler of the event that `source`'s `add` method adds
// handlers to; the handler lives as long as the source keeps it.
template <class Handler, class Source, class Body>
void listen(Source* source,
            HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
            const IID& iid, Body body) {
  EventRegistrationToken token;
  (source->*add)(make_callback<Handler>(iid, std::move(body)).get(), &token);
}

}  // namespace shell::webview2
