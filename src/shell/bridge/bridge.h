// The page bridge's native end: one request from a page's bridge script,
// checked and routed to the command table or to a shell operation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/bridge/invoke.h"
#include "shell/runtime/context.h"

namespace shell {

// What the engine reports about one request to the bridge scheme.
struct BridgeRequest {
  std::string method;
  std::optional<std::string> origin;  // the engine's Origin header, absent when it sent none
  std::string window_label;           // the shell window whose view sent it; empty otherwise
  std::string command;                // from the URL path, percent-decoded
  bool raw_body = false;              // the page sent bytes instead of JSON arguments
  std::vector<std::uint8_t> body;
};

// Runs a granted shell operation; false when the shell has no such operation.
using ShellOperations = std::function<bool(const std::string& command, const nlohmann::json& args,
                                           const std::string& window_label,
                                           std::shared_ptr<InvokeResponder> responder)>;

// Decides and routes one call; every path answers through `responder` once.
void dispatch_bridge_call(const AccessGrant& grant, const CommandTable& commands,
                          const ShellOperations& operations, BridgeRequest request,
                          std::shared_ptr<InvokeResponder> responder);

// Encodes answers for the bridge script: status 200 with the JSON value, or
// status 400 with the error text as a JSON string. Only the first answer counts.
class BridgeResponder : public InvokeResponder {
 public:
  using Send = std::function<void(int status, std::string json)>;
  explicit BridgeResponder(Send send) : send_(std::move(send)) {}

  void resolve(const nlohmann::json& value) override;
  void reject(const std::string& error) override;

 private:
  void answer(int status, std::string json);
  Send send_;
};

}  // namespace shell
