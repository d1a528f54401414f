// The error page filled with what the engine and the failed address say.
// Whatever the address and the engine's text hold, the page around the marker
// is left as it was, the filled-in literal holds no "<", ">" or "&" (so it can
// neither close its script element nor open a comment), and it parses back to
// the same JSON: the same kind, address, text and retry delay.
//
// Input, line by line: kind, retry delay in milliseconds (empty for none),
// address; the rest is the engine's text.
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/embedded.h"
#include "property.h"
#include "shell/assets/packaged_assets.h"
#include "shell/load/error_page.h"
#include "strict_utf8.h"

namespace {

constexpr std::string_view kMarker = "__VANU_FAILURE__";

std::string_view next_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// The packaged error page, read as the GTK backend reads it.
const std::string& page_template() {
  static const std::string page = [] {
    const auto served = shell::serve_asset(vanu::embedded::packaged_assets(), "/error.html");
    fuzz::require(served && served->key == "/error.html", "the error page is packaged");
    return std::string(served->bytes.begin(), served->bytes.end());
  }();
  return page;
}

struct Kind {
  std::string_view name;
  shell::LoadFailureKind kind;
  std::string_view shown;
};

constexpr Kind kKinds[] = {
    {"cancelled", shell::LoadFailureKind::Cancelled, "failed"},
    {"unreachable", shell::LoadFailureKind::Unreachable, "unreachable"},
    {"insecure", shell::LoadFailureKind::Insecure, "insecure"},
    {"failed", shell::LoadFailureKind::Failed, "failed"},
    {"ended", shell::LoadFailureKind::RendererEnded, "ended"},
};

// Text as the page's script sees it: the same when it is UTF-8, otherwise
// still a valid string.
void check_text(const nlohmann::json& value, const std::string& sent, const char* property) {
  fuzz::require(value.is_string(), property);
  const auto& seen = value.get_ref<const std::string&>();
  fuzz::require(fuzz::is_strict_utf8(seen), property);
  if (fuzz::is_strict_utf8(sent)) fuzz::require(seen == sent, property);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view kind_name = next_line(input);
  const std::string_view retry = next_line(input);
  shell::ErrorPage page;
  Kind kind = kKinds[3];
  for (const Kind& known : kKinds) {
    if (known.name == kind_name) kind = known;
  }
  page.kind = kind.kind;
  std::int64_t ms = 0;
  if (std::from_chars(retry.data(), retry.data() + retry.size(), ms).ec == std::errc()) {
    page.retry_in = std::chrono::milliseconds(ms);
  }
  page.url = next_line(input);
  page.detail = input;

  const std::string& blank = page_template();
  const std::size_t at = blank.find(kMarker);
  fuzz::require(at != std::string::npos && blank.find(kMarker, at + 1) == std::string::npos,
                "the error page has one marker");
  const std::string html = shell::error_page_html(blank, page);
  const std::size_t tail = blank.size() - at - kMarker.size();
  fuzz::require(html.size() >= at + tail && html.compare(0, at, blank, 0, at) == 0 &&
                    html.compare(html.size() - tail, tail, blank, at + kMarker.size()) == 0,
                "the page around the marker stays as it was");
  const std::string_view literal(html.data() + at, html.size() - at - tail);
  fuzz::require(literal.find_first_of("<>&") == std::string_view::npos,
                "the literal can neither close its script element nor open a comment");
  const auto failure = nlohmann::json::parse(literal, nullptr, false);
  fuzz::require(failure.is_object() && failure.size() == 4, "the literal is one JSON object");
  fuzz::require(failure.value("kind", "") == kind.shown, "the kind comes back");
  check_text(failure["url"], page.url, "the address comes back");
  check_text(failure["detail"], page.detail, "the engine's text comes back");
  if (page.retry_in) {
    fuzz::require(
        failure["retryIn"].is_number() && failure["retryIn"].get<double>() ==
                                              static_cast<double>(page.retry_in->count()) / 1000.0,
        "the retry delay comes back in seconds");
  } else {
    fuzz::require(failure["retryIn"].is_null(), "no retry comes back as null");
  }
  return 0;
}
