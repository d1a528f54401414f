#include "shell/webview2/resource_requests.h"

#include <shlwapi.h>

#include <memory>
#include <string_view>
#include <vector>

#include "shell/bridge/bridge_endpoint.h"
#include "shell/formats/url.h"
#include "shell/os/windows/wide_text.h"
#include "shell/runtime/origins.h"
#include "shell/webview2/com_ptr.h"
#include "shell/webview2/engine_strings.h"

namespace shell::webview2 {
namespace {

constexpr ULONG kReadChunk = 64 * 1024;

std::wstring header_lines(const HttpHeaders& headers) {
  std::string lines;
  for (const auto& [name, value] : headers) lines += name + ": " + value + "\r\n";
  return windows::to_wide(lines).value_or(std::wstring());
}

// An answer with `body` as its content; null if the engine refuses to make one.
ComPtr<ICoreWebView2WebResourceResponse> make_response(ICoreWebView2Environment* environment,
                                                       int status, std::string_view body,
                                                       const HttpHeaders& headers) {
  const auto stream = ComPtr<IStream>::adopt(SHCreateMemStream(
      reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
  ComPtr<ICoreWebView2WebResourceResponse> response;
  environment->CreateWebResourceResponse(stream.get(), status, status < 400 ? L"OK" : L"Error",
                                         header_lines(headers).c_str(), response.put());
  return response;
}

void answer_asset(ICoreWebView2Environment* environment,
                  ICoreWebView2WebResourceRequestedEventArgs* request, const std::string& uri,
                  AssetServer& assets) {
  const auto path = url_path(uri);
  const std::shared_ptr<const ServedAsset> asset = path ? assets.serve(*path) : nullptr;
  if (!asset) {
    request->put_Response(make_response(environment, 404, {}, {}).get());
    return;
  }
  const std::string_view body(reinterpret_cast<const char*>(asset->bytes.data()),
                              asset->bytes.size());
  request->put_Response(
      make_response(environment, 200, body, {{"Content-Type", asset->content_type}}).get());
}

std::optional<std::string> header(ICoreWebView2WebResourceRequest* request, const wchar_t* name) {
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (FAILED(request->get_Headers(headers.put())) || !headers) return std::nullopt;
  BOOL present = FALSE;
  if (FAILED(headers->Contains(name, &present)) || !present) return std::nullopt;
  LPWSTR value = nullptr;
  if (FAILED(headers->GetHeader(name, &value))) return std::nullopt;
  return take_engine_string(value);
}

// The request's body, or empty when it is larger than the bridge takes.
std::optional<std::vector<std::uint8_t>> read_body(ICoreWebView2WebResourceRequest* request) {
  std::vector<std::uint8_t> body;
  ComPtr<IStream> content;
  if (FAILED(request->get_Content(content.put())) || !content) return body;
  std::uint8_t chunk[kReadChunk];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = content->Read(chunk, kReadChunk, &read);
    if (FAILED(result)) return std::nullopt;
    body.insert(body.end(), chunk, chunk + read);
    if (body.size() > kMaxBridgeBody) return std::nullopt;
    if (result == S_FALSE || read == 0) return body;
  }
}

// Answers one bridge call once, whenever the shell answers it; a call that
// nothing answered gets an error instead of a page promise left pending.
class DeferredAnswer {
 public:
  DeferredAnswer(ICoreWebView2Environment* environment,
                 ICoreWebView2WebResourceRequestedEventArgs* request)
      : environment_(ComPtr<ICoreWebView2Environment>::hold(environment)),
        request_(ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::hold(request)) {
    request_->GetDeferral(deferral_.put());
  }
  DeferredAnswer(const DeferredAnswer&) = delete;
  DeferredAnswer& operator=(const DeferredAnswer&) = delete;
  ~DeferredAnswer() { finish(500, "\"the call went unanswered\""); }

  void finish(int status, const std::string& json) {
    if (!request_) return;
    const auto request = std::move(request_);
    request->put_Response(
        make_response(environment_.get(), status, json, bridge_answer_headers(status)).get());
    if (deferral_) deferral_->Complete();
  }

 private:
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> request_;
  ComPtr<ICoreWebView2Deferral> deferral_;
};

void answer_bridge(ICoreWebView2Environment* environment,
                   ICoreWebView2WebResourceRequestedEventArgs* args,
                   ICoreWebView2WebResourceRequest* request, const std::string& uri,
                   const ResourceServices& services) {
  LPWSTR method = nullptr;
  request->get_Method(&method);
  BridgeRequest call;
  call.method = take_engine_string(method);
  call.origin = header(request, L"Origin");
  call.window_label = services.window_label;
  if (auto target = parse_bridge_target(uri)) {
    call.command = std::move(target->command);
    call.raw_body = target->raw_body;
  }
  auto answer = std::make_shared<DeferredAnswer>(environment, args);
  if (call.method == "OPTIONS") {
    const int status = preflight_status(call.origin);
    answer->finish(status, status == 204 ? "" : "\"preflight refused\"");
    return;
  }
  auto responder = std::make_shared<BridgeResponder>(
      [answer](int status, std::string json) { answer->finish(status, json); });
  // A call that cannot pass the origin check is decided without its body.
  if (may_come_from_local_page(call.method, call.origin)) {
    auto body = read_body(request);
    if (!body) {
      responder->reject("the request body is larger than 16 MiB or could not be read");
      return;
    }
    call.body = std::move(*body);
  }
  services.bridge.dispatch_bridge(std::move(call), std::move(responder));
}

}  // namespace

void answer_resource_request(ICoreWebView2Environment* environment,
                             ICoreWebView2WebResourceRequestedEventArgs* args,
                             const ResourceServices& services) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  LPWSTR raw_uri = nullptr;
  request->get_Uri(&raw_uri);
  const std::string uri = take_engine_string(raw_uri);
  if (uri.starts_with(std::string(kBridgeScheme) + ":")) {
    answer_bridge(environment, args, request.get(), uri, services);
  } else if (uri.starts_with(std::string(kAssetScheme) + ":")) {
    answer_asset(environment, args, uri, services.assets);
  }
}

}  // namespace shell::webview2
