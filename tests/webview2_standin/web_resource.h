// A request of the page that the backend may answer (WebResourceRequested),
// and the answers it makes with CreateWebResourceResponse.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "counted.h"
#include "deferral.h"
#include "unimplemented.h"

namespace standin {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// The headers of a page's request, which a handler may read and change. Names keep the spelling
// they came with; only lookups ignore case.
class RequestHeaders final
    : public Counted<UnimplementedICoreWebView2HttpRequestHeaders, Kind::RequestHeaders> {
 public:
  explicit RequestHeaders(HeaderList headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;

 private:
  // A list, not a map, because order and repeated names matter. Lookups walk it from the front.
  HeaderList headers_;
};

// The headers of an answer. Unlike the request's, they can only be added to here: nothing in this
// class replaces or removes an entry.
class ResponseHeaders final
    : public Counted<UnimplementedICoreWebView2HttpResponseHeaders, Kind::ResponseHeaders> {
 public:
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  // Returns a reference to the live list, valid while this object lives. An append may move its
  // entries, so do not keep iterators across one.
  const HeaderList& list() const { return headers_; }

 private:
  HeaderList headers_;
};

// What the page asked for. Address, method and body are fixed when it is built; the headers can
// change through the object that get_Headers returns.
class Request final : public Counted<UnimplementedICoreWebView2WebResourceRequest, Kind::Request> {
 public:
  Request(std::wstring uri, std::wstring method, HeaderList headers, std::string body);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;
  // Tells whether get_Content was called with a valid pointer, even if it then gave null.
  bool content_read() const { return content_read_; }
  // Content is null from now on, whatever the page sent.
  void lose_content() { content_lost_ = true; }

 private:
  std::wstring uri_;
  std::wstring method_;
  // Counted on its own, so a handler may keep the headers after it has let go of the request.
  Ref<RequestHeaders> headers_;
  // Raw bytes, not text. Empty means no body, and get_Content then gives null.
  std::string body_;
  bool content_read_ = false;
  // Looked at on each get_Content call, so streams handed out before the switch still have their
  // bytes.
  bool content_lost_ = false;
};

// An answer to a request. Status, reason, content and headers stay changeable after it has been
// put, and describe() reports them as they are when it is called.
class Response final
    : public Counted<UnimplementedICoreWebView2WebResourceResponse, Kind::Response> {
 public:
  // `raw_headers` as the backend gave them, kept for the test to read.
  Response(IStream* content, int status, std::wstring reason, std::wstring raw_headers);
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;
  // Status, reason, raw and parsed headers, and the body (base64), read
  // from the content stream as the engine would.
  nlohmann::json describe() const;

 private:
  // Shared with the caller that supplied it, so reading it in describe() moves the position that
  // the caller sees as well.
  Ref<IStream> content_;
  int status_;
  std::wstring reason_;
  std::wstring raw_headers_;
  // Filled from `raw_headers_` once, in the constructor, and changed afterwards only through
  // AppendHeader.
  Ref<ResponseHeaders> headers_;
};

// Arguments of one event. They tie the request to the answer and to the gate that holds the
// outcome back until the deferrals are done.
class WebResourceRequestedArgs final
    : public Counted<UnimplementedICoreWebView2WebResourceRequestedEventArgs2,
                     Kind::WebResourceRequestedArgs> {
 public:
  WebResourceRequestedArgs(Ref<Request> request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                           COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source)
      : request_(std::move(request)), context_(context), source_(source) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;
  HRESULT STDMETHODCALLTYPE
  get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* source) override;

  const std::shared_ptr<DeferralGate>& gate() const { return gate_; }
  // What the page gets once the event and its deferrals are over.
  nlohmann::json outcome() const;

 private:
  Ref<Request> request_;
  // Kept as the interface because that is what handlers pass in; outcome() casts it back to
  // Response. Empty until put_Response is called.
  Ref<ICoreWebView2WebResourceResponse> response_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_;
  // Made together with the arguments, so GetDeferral and gate() work from the first moment, and
  // shared so that the gate can outlive them.
  std::shared_ptr<DeferralGate> gate_ = DeferralGate::create();
  // Counts calls to put_Response, not distinct responses.
  int responses_put_ = 0;
};

}  // namespace standin
