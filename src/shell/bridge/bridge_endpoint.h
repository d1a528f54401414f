// The page bridge's endpoint, vanu-ipc://localhost/<command>, as every backend
// shares it: the preflight, the origin gate, the body cap, the access list,
// the routing and the answers. A backend only turns its engine's request into
// a BridgeRequest and a BridgeSink into its engine's response.
#pragma once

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
};

// From vanu-ipc://localhost/<command>[?body=raw]; empty for an address that
// does not parse, is of another scheme or names no command.
std::optional<BridgeAddress> parse_bridge_address(std::string_view url);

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
  BridgeEndpoint(AccessGrant grant, CommandHandler commands, ShellOperations operations)
      : grant_(std::move(grant)),
        commands_(std::move(commands)),
        operations_(std::move(operations)) {}

  // Main thread. Answers `request` through `sink` exactly once, now or when its
  // body has been read and its handler has answered. The endpoint outlives
  // every request it answers.
  void answer(BridgeRequest request, BridgeSink sink) const;

 private:
  void answer_with_body(AccessDecision::Route route, Call call, bool raw_body, ReadBody read) const;

  AccessGrant grant_;
  CommandHandler commands_;
  ShellOperations operations_;
};

}  // namespace shell
