#include "shell/bridge/bridge_endpoint.h"

#include <ada.h>

#include "shell/base/origins.h"
#include "shell/bridge/bridge_key.h"
#include "shell/bridge/caller_origin.h"
#include "shell/formats/percent_decode.h"

namespace shell {
namespace {

// The value of `name` in the query, if it is there.
std::optional<std::string_view> query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    if (pair.starts_with(name) && pair.substr(name.size()).starts_with('=')) {
      return pair.substr(name.size() + 1);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

constexpr char kBodyMissing[] = "the engine handed over the call without its body";

// A page's text as a JSON string: no line break or control character of its
// own reaches the log.
std::string as_json_text(std::string_view text) {
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<BridgeAddress> parse_bridge_address(std::string_view url) {
  const auto parsed = ada::parse<ada::url_aggregator>(url);
  static const auto base = ada::parse<ada::url_aggregator>(bridge_base());
  if (!parsed || parsed->get_protocol() != base->get_protocol() ||
      parsed->get_host() != base->get_host()) {
    return std::nullopt;
  }
  const std::string_view path = parsed->get_pathname();
  if (!path.starts_with(base->get_pathname())) return std::nullopt;
  std::string command = percent_decode(path.substr(base->get_pathname().size()));
  if (command.empty()) return std::nullopt;
  std::string_view search = parsed->get_search();
  if (search.starts_with('?')) search.remove_prefix(1);
  const auto body = query_value(search, "body");
  return BridgeAddress{.command = std::move(command),
                       .raw_body = body == "raw" || body == "empty",
                       .empty_body = body == "empty"};
}

bool names_the_bridge(std::string_view url) {
  const auto parsed = ada::parse<ada::url_aggregator>(url);
  return parsed && (parsed->get_protocol() == std::string(kBridgeScheme) + ":" ||
                    parse_bridge_address(url).has_value());
}

HttpHeaders bridge_answer_headers(int status) {
  // Exactly the packaged pages' origin may read answers; never "*".
  HttpHeaders headers = {{"Access-Control-Allow-Origin", kLocalOrigin},
                         {"Cache-Control", "no-store"}};
  if (status == 204) {
    headers.emplace_back("Access-Control-Allow-Methods", "POST");
    headers.emplace_back("Access-Control-Allow-Headers",
                         std::string("Content-Type, ") + kBridgeKeyHeader);
  } else {
    headers.emplace_back("Content-Type", "application/json");
  }
  return headers;
}

int preflight_status(const std::optional<std::string>& origin) {
  return origin == kLocalOrigin ? 204 : 403;
}

BridgeResponder::~BridgeResponder() {
  answer(500, "\"the call went unanswered\"");
}

void BridgeResponder::resolve(const nlohmann::json& value) {
  answer(200, value.dump());
}

void BridgeResponder::reject(const std::string& error) {
  answer(400, nlohmann::json(error).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void BridgeResponder::answer(int status, std::string_view body) {
  if (!sink_) return;
  const auto sink = std::move(sink_);
  sink_ = nullptr;
  sink(status, bridge_answer_headers(status), body);
}

void BridgeEndpoint::answer(BridgeRequest request, BridgeSink sink) const {
  auto responder = std::make_shared<BridgeResponder>(std::move(sink));
  if (request.method == "OPTIONS") {
    const int status = preflight_status(request.origin);
    responder->answer(status, status == 204 ? "" : "\"preflight refused\"");
    return;
  }
  auto address = parse_bridge_address(request.url);
  if (!address) {
    responder->reject("the bridge address names no command");
    return;
  }
  // Both the engine's word on the origin and the key that only the packaged
  // pages hold: an engine may leave the Origin off a remote page's request.
  const Caller caller{
      .window_label = request.window_label,
      .local_page = may_come_from_local_page(request.method, caller_origin(request)) &&
                    same_key(bridge_key(), request.key),
  };
  if (!caller.local_page && failure_log_) {
    failure_log_("bridge ERR: refused a call that no packaged page vouched for: " +
                 as_json_text(address->command));
  }
  const auto decision = decide_access(grant_, address->command, caller);
  // A refused call is answered without its body, so a remote page cannot make
  // the shell read or buffer anything.
  if (decision.route == AccessDecision::Route::Refused) {
    responder->reject(decision.refusal);
    return;
  }
  request.read_body(kMaxBridgeBody, [this, route = decision.route, address = std::move(*address),
                                     window_label = std::move(request.window_label),
                                     responder](ReadBody read) mutable {
    answer_with_body(route,
                     Call{.command = address.command,
                          .window_label = std::move(window_label),
                          .arguments = {},
                          .responder = responder},
                     *responder, address, std::move(read));
  });
}

void BridgeEndpoint::answer_with_body(AccessDecision::Route route, Call call,
                                      BridgeResponder& answers, const BridgeAddress& address,
                                      ReadBody read) const {
  const auto& responder = call.responder;
  if (read.outcome == ReadBody::Outcome::TooLarge || read.bytes.size() > kMaxBridgeBody) {
    responder->reject("the request body is larger than 16 MiB");
    return;
  }
  if (read.outcome == ReadBody::Outcome::Failed) {
    responder->reject("the request body could not be read: " + read.failure);
    return;
  }
  // The bridge script always sends a body: JSON arguments, "{}" at the least,
  // or the page's bytes, whose absence it declares. The engine lost them, and
  // the page is not to blame; binary bodies are reported to arrive as null.
  if (read.outcome == ReadBody::Outcome::Missing && !address.empty_body) {
    if (failure_log_) failure_log_(call.command + " ERR: " + kBodyMissing);
    answers.answer(500, nlohmann::json(kBodyMissing).dump());
    return;
  }
  call.arguments = parse_arguments(address.raw_body, std::move(read.bytes));
  route_call(route, commands_, operations_, std::move(call));
}

}  // namespace shell
