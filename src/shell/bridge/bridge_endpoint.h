// The page bridge's endpoint, <bridge_base()><command>, as every backend
// shares it: the preflight, the origin gate, the body cap, the access decision,
// the routing and the answers. A backend only turns its engine's request into
// a BridgeRequest and a BridgeSink into its engine's response.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/access_grant.h"
#include "shell/bridge/bridge_request.h"
#include "shell/bridge/call_routing.h"

namespace shell {

struct BridgeAddress {
  std::string command;    // the path without its "/", percent-decoded
  bool raw_body = false;  // "?body=raw": the page sent bytes instead of JSON arguments
  // "?body=empty": raw bytes, none of them; an engine hands over no body for
  // these, and for these only that is no loss.
  bool empty_body = false;
};

// From <bridge_base()><command>[?body=raw|empty]; empty for an address that
// does not parse, lies elsewhere or names no command.
std::optional<BridgeAddress> parse_bridge_address(std::string_view url);

// Whether `url` is the bridge's, where no navigation may go: the bridge's
// address, or anything of its own scheme.
bool names_the_bridge(std::string_view url);

// Takes one line for the program's log, in its convention for a failed step:
// the step's name, "ERR: " and the error.
using FailureLog = std::function<void(std::string_view line)>;

// The headers of an answer with `status`: readable by exactly the packaged
// pages' origin, never cached; 204 is the answer to a preflight, every other
// answer is JSON.
HttpHeaders bridge_answer_headers(int status);

// The status of the answer to a preflight (OPTIONS) request: the bridge
// script's text/plain POST needs none, but should the engine send one anyway,
// it may go ahead for the packaged pages' origin only.
int preflight_status(const std::optional<std::string>& origin);

// Answers a call through its sink once: status 200 with the JSON value, or 400
// with the error text as a JSON string. Only the first answer counts; a call
// that nothing answered gets a 500 rather than a page promise left pending.
class BridgeResponder : public CallResponder {
 public:
  explicit BridgeResponder(BridgeSink sink) : sink_(std::move(sink)) {}
  BridgeResponder(const BridgeResponder&) = delete;
  BridgeResponder& operator=(const BridgeResponder&) = delete;
  ~BridgeResponder() override;

  void resolve(const nlohmann::json& value) override;
  void reject(const std::string& error) override;
  void answer(int status, std::string_view body);

 private:
  BridgeSink sink_;
};

class BridgeEndpoint {
 public:
  // `failure_log` hears of calls that failed through no fault of the page's.
  BridgeEndpoint(AccessGrant grant, CommandHandler commands, ShellOperations operations,
                 FailureLog failure_log = {})
      : grant_(std::move(grant)),
        commands_(std::move(commands)),
        operations_(std::move(operations)),
        failure_log_(std::move(failure_log)) {}

  // Main thread. Answers `request` through `sink` exactly once, now or when its
  // body has been read and its handler has answered. The endpoint outlives
  // every request it answers.
  void answer(BridgeRequest request, BridgeSink sink) const;

 private:
  // `answers` is `call`'s responder.
  void answer_with_body(AccessDecision::Route route, Call call, BridgeResponder& answers,
                        const BridgeAddress& address, ReadBody read) const;

  AccessGrant grant_;
  CommandHandler commands_;
  ShellOperations operations_;
  FailureLog failure_log_;
};

}  // namespace shell
