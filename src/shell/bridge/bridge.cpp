#include "shell/bridge/bridge.h"

#include "shell/bridge/page_access.h"
#include "shell/runtime/origins.h"

namespace shell {
namespace {

InvokeBody parse_body(const BridgeRequest& request) {
  if (request.raw_body) return request.body;
  auto json = nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr,
                                    /*allow_exceptions=*/false);
  // Text that is not JSON reaches the command as bytes, which it cannot read keys from.
  if (json.is_discarded()) return request.body;
  return json;
}

}  // namespace

void dispatch_bridge_call(const AccessGrant& grant, const CommandTable& commands,
                          const ShellOperations& operations, BridgeRequest request,
                          std::shared_ptr<InvokeResponder> responder) {
  const CallSource source{
      .window_label = request.window_label,
      .local_page = may_come_from_local_page(request.method, request.origin),
  };
  const auto decision = decide_access(grant, request.command, source);
  switch (decision.route) {
    case AccessDecision::Route::Refused:
      responder->reject(decision.refusal);
      return;
    case AccessDecision::Route::ToCommandTable: {
      Invoke call{request.command, parse_body(request), responder};
      if (!commands || !commands(call)) responder->reject(not_found(request.command));
      return;
    }
    case AccessDecision::Route::ToShellOperation: {
      const auto body = parse_body(request);
      const auto* args = std::get_if<nlohmann::json>(&body);
      const nlohmann::json empty = nlohmann::json::object();
      if (!operations(request.command, args ? *args : empty, request.window_label, responder)) {
        responder->reject(not_found(request.command));
      }
      return;
    }
  }
}

void BridgeResponder::resolve(const nlohmann::json& value) {
  answer(200, value.dump());
}

void BridgeResponder::reject(const std::string& error) {
  answer(400, nlohmann::json(error).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void BridgeResponder::answer(int status, std::string json) {
  if (!send_) return;
  auto send = std::move(send_);
  send_ = nullptr;
  send(status, std::move(json));
}

}  // namespace shell
