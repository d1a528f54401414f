#include "http_download.h"

#include <shlwapi.h>
#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <utility>

namespace installer {
namespace {

struct CloseInternet {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, CloseInternet>;

// The runtime's bootstrapper is about 2 MB; a body far beyond that is no
// bootstrapper and is not held in memory.
constexpr std::size_t max_body = 64 * 1024 * 1024;
// The official link answers with one redirect to the file.
constexpr int max_redirects = 5;

Internet open_session() {
  // The system's proxy settings where the system offers them (Windows 8.1
  // and later), else WinHTTP's own.
  Internet session(WinHttpOpen(L"vanu-setup", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    session.reset(WinHttpOpen(L"vanu-setup", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (session) {
    // Redirects are followed here, one at a time, so that every address on
    // the way passes the rule before it is asked.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  }
  return session;
}

struct Request {
  Internet connection;
  Internet request;
};

Request open_request(HINTERNET session, const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  Request opened;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return opened;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  const std::wstring object = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                              std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  opened.connection.reset(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
  if (!opened.connection) return opened;
  const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  opened.request.reset(WinHttpOpenRequest(opened.connection.get(), L"GET",
                                          object.empty() ? L"/" : object.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  return opened;
}

// The address a redirect points at, resolved against the one answered, or
// "" without one.
std::wstring redirect_target(HINTERNET request, const std::wstring& answered) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(location.size() * sizeof(wchar_t));
  if (size <= sizeof(wchar_t) ||
      !WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                           location.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  location.resize(size / sizeof(wchar_t));
  // Longer addresses than this are refused, not followed.
  std::wstring resolved(4096, L'\0');
  auto length = static_cast<DWORD>(resolved.size());
  if (UrlCombineW(answered.c_str(), location.c_str(), resolved.data(), &length, 0) != S_OK) {
    return {};
  }
  resolved.resize(length);
  return resolved;
}

bool is_redirect(unsigned long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

unsigned long status_code(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  return status;
}

DownloadResult read_body(HINTERNET request, std::string& body) {
  char buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!WinHttpReadData(request, buffer, sizeof(buffer), &read)) {
      return DownloadResult::connection_failed;
    }
    if (read == 0) return DownloadResult::fetched;
    if (body.size() + read > max_body) return DownloadResult::too_large;
    body.append(buffer, read);
  }
}

// One request: the body of a 200 answer, or the address a redirect points
// at in `next`.
Download exchange(HINTERNET session, const std::wstring& address, std::wstring& next) {
  Download outcome;
  const Request opened = open_request(session, address);
  HINTERNET request = opened.request.get();
  if (!request ||
      !WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                          0) ||
      !WinHttpReceiveResponse(request, nullptr)) {
    return outcome;
  }
  outcome.status = status_code(request);
  outcome.result = DownloadResult::http_error;
  if (is_redirect(outcome.status)) {
    next = redirect_target(request, address);
  } else if (outcome.status == 200) {
    outcome.result = read_body(request, outcome.body);
  }
  return outcome;
}

}  // namespace

Download download(std::wstring_view url, AddressRule rule) {
  Download outcome;
  const Internet session = open_session();
  if (!session) return outcome;
  std::wstring address(url);
  for (int request = 0; request <= max_redirects; ++request) {
    if (!download_address_allowed(address, rule)) {
      outcome.result = DownloadResult::address_refused;
      return outcome;
    }
    std::wstring next;
    outcome = exchange(session.get(), address, next);
    if (next.empty()) return outcome;
    address = std::move(next);
  }
  return outcome;
}

}  // namespace installer
