#include "shell/bridge/bridge_endpoint.h"

#include <ada.h>

#include "shell/formats/percent_decode.h"
#include "shell/runtime/origins.h"

namespace shell {
namespace {

bool asks_for_raw_body(std::string_view query) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    if (query.substr(0, amp) == "body=raw") return true;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return false;
}

}  // namespace

std::optional<BridgeTarget> parse_bridge_target(std::string_view url) {
  const auto parsed = ada::parse<ada::url_aggregator>(url);
  if (!parsed) return std::nullopt;
  std::string path = percent_decode(parsed->get_pathname());
  std::string_view search = parsed->get_search();
  if (search.starts_with('?')) search.remove_prefix(1);
  return BridgeTarget{
      .command = path.starts_with('/') ? path.substr(1) : std::move(path),
      .raw_body = asks_for_raw_body(search),
  };
}

HttpHeaders bridge_answer_headers(int status) {
  // Exactly the packaged pages' origin may read answers; never "*".
  HttpHeaders headers = {{"Access-Control-Allow-Origin", kLocalOrigin},
                         {"Cache-Control", "no-store"}};
  if (status == 204) {
    headers.emplace_back("Access-Control-Allow-Methods", "POST");
    headers.emplace_back("Access-Control-Allow-Headers", "Content-Type");
  } else {
    headers.emplace_back("Content-Type", "application/json");
  }
  return headers;
}

int preflight_status(const std::optional<std::string>& origin) {
  return origin == kLocalOrigin ? 204 : 403;
}

}  // namespace shell
