/*
 * Fills the packaged error page's template with a description of the failure. The failure is built
 * as a JSON object, escaped for use inside a script element and put where the marker stands. The
 * template comes from the packaged assets, separately from the filling.
 */
#include "shell/load/error_page.h"

#include <nlohmann/json.hpp>

namespace shell {
namespace {

constexpr std::string_view kMarker = "__VANU_FAILURE__";

// The page knows fewer kinds than the enum: Aborted reads as unreachable, and Cancelled shares the
// general "failed".
const char* kind_name(LoadFailureKind kind) {
  switch (kind) {
    case LoadFailureKind::Unreachable:
    case LoadFailureKind::Aborted:
      return "unreachable";
    case LoadFailureKind::Insecure:
      return "insecure";
    case LoadFailureKind::RendererEnded:
      return "ended";
    case LoadFailureKind::Cancelled:
    case LoadFailureKind::Failed:
      break;
  }
  return "failed";
}

// JSON is a script literal, except that "</script>" or "<!--" in a string
// would end or confuse the script element around it.
std::string script_literal(const nlohmann::json& value) {
  // The third argument escapes non-ASCII characters, so the output is pure ASCII; the replace
  // handler substitutes invalid UTF-8, where the default would throw.
  const std::string json = value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(json.size());
  for (const char c : json) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

const char* renderer_end_text(RendererEndReason reason) {
  switch (reason) {
    case RendererEndReason::OutOfMemory:
      return "网页进程超出内存限制";
    case RendererEndReason::Terminated:
      return "网页进程已被终止";
    case RendererEndReason::Crashed:
      break;
  }
  return "网页进程意外退出";
}

std::string error_page_html(std::string_view page_template, const ErrorPage& page) {
  nlohmann::json failure = {{"kind", kind_name(page.kind)},
                            {"url", page.url},
                            {"detail", page.detail},
                            {"retryIn", nullptr}};
  if (page.retry_in) {
    // Milliseconds become fractional seconds, 1500 giving 1.5; without a retry the value stays
    // null.
    failure["retryIn"] = static_cast<double>(page.retry_in->count()) / 1000.0;
  }
  std::string html(page_template);
  // Only the first marker is replaced, and a template without one is returned unchanged.
  if (const auto at = html.find(kMarker); at != std::string::npos) {
    html.replace(at, kMarker.size(), script_literal(failure));
  }
  return html;
}

std::optional<std::string> packaged_error_page(const AssetTable& assets) {
  constexpr std::string_view kPath = "/error.html";
  // Serving falls back to the index page for a missing file; that will not do here.
  std::optional<ServedAsset> page = serve_asset(assets, kPath);
  if (!page || page->key != kPath) {
    return std::nullopt;
  }
  return std::string(page->bytes.begin(), page->bytes.end());
}

}  // namespace shell
