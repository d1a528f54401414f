/*
 * Models the requests that a page makes and the answers that a handler gives them, and turns the
 * result into JSON for the tests. WebResourceRequestedArgs carries a Request to the handler, which
 * may put a Response at once or after taking a deferral. A Response parses its raw header text
 * into ResponseHeaders when it is built. Objects handed out by getters are shared, not copied, so
 * later changes to them show up in what is described. outcome() should be read last, once the gate
 * has opened, because it reports the response then in place.
 */
#include "web_resource.h"

#include <shlwapi.h>

#include "record.h"
#include "text.h"

namespace standin {
namespace {

// Header names compare without case, as HTTP's do.
auto find_header(HeaderList& headers, LPCWSTR name) {
  // A null name is replaced by empty text before lower() sees it, so a lookup with null is an
  // ordinary search and not an error.
  const std::wstring wanted = lower(name != nullptr ? name : L"");
  // The search runs from the front, so with repeated names the earliest entry is the one that is
  // read, replaced or removed.
  return std::find_if(headers.begin(), headers.end(),
                      [&](const auto& header) { return lower(header.first) == wanted; });
}

// Lines "Name: value" split at "\n", with a "\r" before it dropped: the
// backend's string read as leniently as the engine reads it.
HeaderList parse_header_lines(const std::wstring& raw) {
  // For "A: 1\r\nB:2" the first pass finds the line end at 5, drops the "\r" and stores "A" with
  // "1". The second starts at 6, finds no "\n", takes the rest and stores "B" with "2".
  HeaderList headers;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find(L'\n', start);
    // The last line need not end in "\n". Setting `end` to the size makes `start` pass it below,
    // which ends the loop.
    if (end == std::wstring::npos) end = raw.size();
    std::wstring line = raw.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // Only the first colon splits, so "X: a:b" keeps "a:b" as its value. Lines without a colon,
    // blank ones included, are skipped.
    if (const auto colon = line.find(L':'); colon != std::wstring::npos) {
      std::wstring value = line.substr(colon + 1);
      // Strips leading spaces only. A value made up of spaces finds no other character, and the
      // erase then empties it.
      value.erase(0, value.find_first_not_of(L' '));
      headers.emplace_back(line.substr(0, colon), value);
    }
    start = end + 1;
  }
  return headers;
}

// Reads the stream from its start to its end, whatever was read before, and leaves its position at
// the end. A null stream counts as an empty body.
std::string read_all(IStream* stream) {
  std::string bytes;
  if (stream == nullptr) return bytes;
  LARGE_INTEGER origin{};
  stream->Seek(origin, STREAM_SEEK_SET, nullptr);
  char chunk[16 * 1024];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(chunk, sizeof(chunk), &read);
    // Appended before the result is looked at, because a stream may deliver its last bytes
    // together with S_FALSE.
    bytes.append(chunk, read);
    if (FAILED(result) || result == S_FALSE || read == 0) return bytes;
  }
}

}  // namespace

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  check_thread("ICoreWebView2HttpRequestHeaders::GetHeader");
  const auto found = find_header(headers_, name);
  // A missing header is an error code rather than an empty value, so callers can tell it from a
  // header that is present but empty.
  if (found == headers_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return hand_over(found->second, value);
}

HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* value) {
  check_thread("ICoreWebView2HttpRequestHeaders::Contains");
  if (value == nullptr) return E_POINTER;
  *value = find_header(headers_, name) != headers_.end();
  return S_OK;
}

// Replaces the value of the first match, which keeps its place and the spelling of its name:
// setting "accept" over "Accept" leaves "Accept". Without a match the header is added at the end.
HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
  check_thread("ICoreWebView2HttpRequestHeaders::SetHeader");
  if (name == nullptr || value == nullptr) return E_INVALIDARG;
  if (const auto found = find_header(headers_, name); found != headers_.end()) {
    found->second = value;
  } else {
    headers_.emplace_back(name, value);
  }
  return S_OK;
}

// Removes one entry at most, the first match. A name that is not there is still a success.
HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
  check_thread("ICoreWebView2HttpRequestHeaders::RemoveHeader");
  if (const auto found = find_header(headers_, name); found != headers_.end()) {
    headers_.erase(found);
  }
  return S_OK;
}

// Adds without looking for the name, so that repeated headers such as Set-Cookie stay separate
// entries in the order given.
HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
  check_thread("ICoreWebView2HttpResponseHeaders::AppendHeader");
  if (name == nullptr || value == nullptr) return E_INVALIDARG;
  headers_.emplace_back(name, value);
  return S_OK;
}

HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* value) {
  check_thread("ICoreWebView2HttpResponseHeaders::Contains");
  if (value == nullptr) return E_POINTER;
  *value = find_header(headers_, name) != headers_.end();
  return S_OK;
}

// Gives the first value when a name was appended more than once; list() has them all.
HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  check_thread("ICoreWebView2HttpResponseHeaders::GetHeader");
  const auto found = find_header(headers_, name);
  if (found == headers_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  return hand_over(found->second, value);
}

Request::Request(std::wstring uri, std::wstring method, HeaderList headers, std::string body)
    : uri_(std::move(uri)),
      method_(std::move(method)),
      headers_(make<RequestHeaders>(std::move(headers))),
      body_(std::move(body)) {}

HRESULT Request::get_Uri(LPWSTR* uri) {
  check_thread("ICoreWebView2WebResourceRequest::get_Uri");
  return hand_over(uri_, uri);
}

HRESULT Request::get_Method(LPWSTR* method) {
  check_thread("ICoreWebView2WebResourceRequest::get_Method");
  return hand_over(method_, method);
}

// Each call makes a new stream over a copy of the body, so every reader starts at the first byte
// and none moves another's position.
HRESULT Request::get_Content(IStream** content) {
  check_thread("ICoreWebView2WebResourceRequest::get_Content");
  if (content == nullptr) return E_POINTER;
  // Noted even when null is returned below: what counts is that the handler asked.
  content_read_ = true;
  // No body: null, as the engine gives for a GET.
  *content = body_.empty() || content_lost_
                 ? nullptr
                 : SHCreateMemStream(reinterpret_cast<const BYTE*>(body_.data()),
                                     static_cast<UINT>(body_.size()));
  return S_OK;
}

// Hands out the request's own header object with a reference added for the caller. A SetHeader on
// it therefore changes this request.
HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  check_thread("ICoreWebView2WebResourceRequest::get_Headers");
  if (headers == nullptr) return E_POINTER;
  *headers = Ref<RequestHeaders>(headers_).detach();
  return S_OK;
}

Response::Response(IStream* content, int status, std::wstring reason, std::wstring raw_headers)
    : content_(Ref<IStream>::hold(content)),
      status_(status),
      reason_(std::move(reason)),
      raw_headers_(std::move(raw_headers)),
      headers_(make<ResponseHeaders>()) {
  // Reads the member, since the parameter has already been moved from. Going through AppendHeader
  // keeps repeated names. `raw_headers_` is not touched by later appends, so the two can differ in
  // describe().
  for (const auto& [name, value] : parse_header_lines(raw_headers_)) {
    headers_->AppendHeader(name.c_str(), value.c_str());
  }
}

HRESULT Response::get_Content(IStream** content) {
  check_thread("ICoreWebView2WebResourceResponse::get_Content");
  if (content == nullptr) return E_POINTER;
  *content = Ref<IStream>(content_).detach();
  return S_OK;
}

// Replaces the whole stream reference; streams already handed out by get_Content live on with
// their holders.
HRESULT Response::put_Content(IStream* content) {
  check_thread("ICoreWebView2WebResourceResponse::put_Content");
  content_ = Ref<IStream>::hold(content);
  return S_OK;
}

HRESULT Response::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  check_thread("ICoreWebView2WebResourceResponse::get_Headers");
  if (headers == nullptr) return E_POINTER;
  *headers = Ref<ResponseHeaders>(headers_).detach();
  return S_OK;
}

HRESULT Response::get_StatusCode(int* status) {
  if (status == nullptr) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT Response::put_StatusCode(int status) {
  status_ = status;
  return S_OK;
}

HRESULT Response::get_ReasonPhrase(LPWSTR* reason) {
  return hand_over(reason_, reason);
}

HRESULT Response::put_ReasonPhrase(LPCWSTR reason) {
  // Null is stored as empty text, since a std::wstring cannot be built from a null pointer.
  reason_ = reason != nullptr ? reason : L"";
  return S_OK;
}

// Reads the current state, so changes made after construction are included. Reading the body moves
// the position of the content stream, which others may share.
nlohmann::json Response::describe() const {
  nlohmann::json headers = nlohmann::json::array();
  // Pairs in an array rather than an object: repeated names survive, and so does their order.
  for (const auto& [name, value] : headers_->list()) headers.push_back({utf8(name), utf8(value)});
  return {{"status", status_},
          {"reason", utf8(reason_)},
          {"raw_headers", utf8(raw_headers_)},
          {"headers", headers},
          {"body", base64(read_all(content_.get()))}};
}

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  check_thread("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
  if (request == nullptr) return E_POINTER;
  *request = Ref<Request>(request_).detach();
  return S_OK;
}

// Gives null as long as no response has been put.
HRESULT WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  check_thread("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
  if (response == nullptr) return E_POINTER;
  *response = Ref<ICoreWebView2WebResourceResponse>(response_).detach();
  return S_OK;
}

// The last response put wins and the earlier one is released. The count goes up on each call, so a
// test can see that a request was answered twice.
HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  check_thread("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
  response_ = Ref<ICoreWebView2WebResourceResponse>::hold(response);
  ++responses_put_;
  return S_OK;
}

// Takes the deferral from the same gate that gate() shows to the code raising the event, which is
// how that code learns when the handler has finished.
HRESULT WebResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  return gate_->take(deferral);
}

HRESULT WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  if (context == nullptr) return E_POINTER;
  *context = context_;
  return S_OK;
}

HRESULT WebResourceRequestedArgs::get_RequestedSourceKind(
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* source) {
  if (source == nullptr) return E_POINTER;
  *source = source_;
  return S_OK;
}

// Without a response the "response" key is missing, which stands for a request that the handler
// let through unanswered.
nlohmann::json WebResourceRequestedArgs::outcome() const {
  nlohmann::json outcome = {{"filtered", true},
                            {"content_read", request_->content_read()},
                            {"responses_put", responses_put_}};
  // The stand-in reads only responses of its own making, as the engine does.
  if (response_) outcome["response"] = static_cast<Response*>(response_.get())->describe();
  return outcome;
}

}  // namespace standin
