// The page's own requests, as the engine treats them before the app hears of
// them: its script's fetches (the scheme's allowed origins, the reported
// loss of a cross-origin POST's body) and its forms' navigations.
#include <optional>

#include "custom_schemes.h"
#include "text.h"
#include "view.h"

namespace standin {
namespace {

COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_named(const std::string& name) {
  if (name == "fetch") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
  if (name == "xhr") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST;
  if (name == "image") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE;
  if (name == "script") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT;
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
}

std::optional<std::wstring> origin_header(const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    if (lower(name) == L"origin") return value;
  }
  return std::nullopt;
}

}  // namespace

void View::request(const nlohmann::json& command, Reply reply) {
  HeaderList headers;
  const nlohmann::json given =
      command.contains("headers") ? command["headers"] : nlohmann::json::object();
  for (const auto& [name, value] : given.items()) {
    headers.emplace_back(wide(name), wide(value.get<std::string>()));
  }
  const std::wstring uri = wide(command["uri"].get<std::string>());
  const std::wstring method = wide(command.value("method", std::string("GET")));
  const auto context = context_named(command.value("context", std::string("fetch")));
  const bool from_script = context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH ||
                           context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST;
  const auto header = origin_header(headers);
  const std::wstring sender = command.contains("from")
                                  ? origin_of(wide(command["from"].get<std::string>()))
                                  : header.value_or(origin_of(source_));
  // The network stack adds an Origin that the event may not show yet ("may
  // be missing some headers that are added by network stack at a later
  // time"): to a script's POST and to its cross-origin requests. The engine
  // checks the origin it sends, not what the app sees.
  // As reported, a script's `no-cors` or `keepalive` request to a registered
  // scheme goes out with no Origin, past the registration's allowed origins.
  const bool unchecked = from_script && (command.value("mode", std::string()) == "no-cors" ||
                                         command.value("keepalive", false));
  std::optional<std::wstring> sent = header;
  if (!sent && from_script && !unchecked && (method == L"POST" || sender != origin_of(uri))) {
    sent = sender;
  }
  if (!unchecked && !origin_allowed(uri, sent)) {
    return reply({{"filtered", false}, {"refused_by_engine", "origin " + utf8(*sent)}});
  }
  // As reported: binary (ArrayBuffer) bodies arrive as null.
  const bool lost = command.value("content_null", false) || command.value("binary", false) ||
                    loses_body(uri, method, sender, from_script);
  raise_request(uri, method, std::move(headers), command.value("body", std::string()), context,
                std::move(reply), lost);
}

void View::submit_form(const nlohmann::json& command, Reply reply) {
  const std::wstring uri = wide(command["uri"].get<std::string>());
  DocumentRequest form{.method = L"POST",
                       .headers = {{L"Content-Type", L"text/plain"}},
                       .body = command.value("body", std::string())};
  const std::string target = command.value("target", std::string("top"));
  if (target == "frame") return navigate_frame_to(uri, std::move(form), std::move(reply));
  if (target == "new_window") return request_window(command, std::move(reply), std::move(form));
  start(uri, {}, false, "form", std::move(reply), std::move(form));
}

}  // namespace standin
