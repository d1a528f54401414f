#include "shell/webview2/resource_requests.h"

#include <shlwapi.h>

#include <memory>
#include <string_view>
#include <vector>

#include "shell/base/origins.h"
#include "shell/bridge/body_read.h"
#include "shell/bridge/bridge_endpoint.h"
#include "shell/bridge/bridge_key.h"
#include "shell/bridge/bridge_request.h"
#include "shell/formats/url.h"
#include "shell/os/windows/wide_text.h"
#include "shell/webview2/com_ptr.h"
#include "shell/webview2/engine_strings.h"

namespace shell::webview2 {
namespace {

// The raw header text CreateWebResourceResponse takes: one header a line,
// lines delimited by newline.
std::wstring header_lines(const HttpHeaders& headers) {
  std::string lines;
  for (const auto& [name, value] : headers) lines += name + ": " + value + "\n";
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
  // A page carries this run's bridge key: no cache may keep it for the next.
  request->put_Response(
      make_response(environment, 200, body,
                    {{"Content-Type", asset->content_type}, {"Cache-Control", "no-store"}})
          .get());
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

// The request's body, read at once. "`Null` means no content data": for a
// POST of the bridge script, whose body is never empty, the engine lost it.
void read_body(ICoreWebView2WebResourceRequest* request, std::size_t limit,
               std::function<void(ReadBody)> done) {
  ComPtr<IStream> content;
  if (FAILED(request->get_Content(content.put())))
    return done(ReadBody::failed("get_Content failed"));
  if (!content) return done(ReadBody::missing());
  const auto read_some = [content](std::size_t most, std::function<void(const BodyChunk&)> got) {
    std::vector<std::uint8_t> chunk(most);
    ULONG size = 0;
    if (FAILED(content->Read(chunk.data(), static_cast<ULONG>(most), &size))) {
      return got({.bytes = {}, .lost = "IStream::Read failed"});
    }
    got({.bytes = {chunk.data(), size}, .lost = {}});
  };
  read_capped_body(read_some, limit, std::move(done));
}

RequestContext context_of(ICoreWebView2WebResourceRequestedEventArgs* args) {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
  if (FAILED(args->get_ResourceContext(&context))) return RequestContext::Unknown;
  switch (context) {
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT:
      return RequestContext::Document;
    // "Specifies an XML HTTP request, Fetch and EventSource API communication."
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST:
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH:
      return RequestContext::ScriptFetch;
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL:
      return RequestContext::Unknown;
    default:
      return RequestContext::Other;
  }
}

// The engine waits for the answer under a deferral, completed when the shell
// answers, however late.
void answer_bridge(ICoreWebView2Environment* environment,
                   ICoreWebView2WebResourceRequestedEventArgs* args,
                   ICoreWebView2WebResourceRequest* request, const std::string& uri,
                   const ResourceServices& services) {
  LPWSTR raw_method = nullptr;
  request->get_Method(&raw_method);
  const std::string method = take_engine_string(raw_method);
  BridgeRequest bridge_request{
      .method = method,
      .origin = header(request, L"Origin"),
      .key = header(request, windows::to_wide(kBridgeKeyHeader).value_or(L"").c_str()),
      .url = uri,
      .window_label = services.window_label,
      .read_body =
          [request = ComPtr<ICoreWebView2WebResourceRequest>::hold(request)](
              std::size_t limit, std::function<void(ReadBody)> done) {
            read_body(request.get(), limit, std::move(done));
          },
      .context = context_of(args),
      // The packaged pages' scheme, where the bridge listens, is registered
      // with their origin as its one allowed origin: "The origin of any
      // request (requests that have the Origin header) to the custom scheme
      // URI needs to be in this list."
      .engine_checks_script_origins = true,
  };
  ComPtr<ICoreWebView2Deferral> deferral;
  args->GetDeferral(deferral.put());
  services.bridge.answer_bridge(
      std::move(bridge_request),
      [environment = ComPtr<ICoreWebView2Environment>::hold(environment),
       args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::hold(args),
       deferral](int status, const HttpHeaders& headers, std::string_view body) {
        args->put_Response(make_response(environment.get(), status, body, headers).get());
        if (deferral) deferral->Complete();
      });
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
  if (parse_bridge_address(uri)) {
    answer_bridge(environment, args, request.get(), uri, services);
  } else if (uri.starts_with(std::string(kAssetScheme) + ":")) {
    answer_asset(environment, args, uri, services.assets);
  }
}

}  // namespace shell::webview2
