/*
 * Keeps a table from lower-cased scheme name to allowed origin patterns and answers two questions
 * from it: may a request's origin ask, and is its body lost. remember_schemes has to fill the
 * table first; while it is empty no scheme counts as registered, so origin_allowed permits and
 * loses_body is false.
 */
#include "custom_schemes.h"

#include <algorithm>
#include <map>
#include <vector>

#include "text.h"

namespace standin {
namespace {

std::map<std::wstring, std::vector<std::wstring>>& registered() {
  static auto* schemes = new std::map<std::wstring, std::vector<std::wstring>>;
  return *schemes;
}

// "*" matches 0 or more characters, "?" 0 or 1.
bool matches(std::wstring_view pattern, std::wstring_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == L'*' || pattern.front() == L'?') {
    // The wildcard tries each length it may take, shortest first: for "?b" against "ab", skipping
    // 0 compares "b" with "ab" and fails, skipping 1 compares "b" with "b" and matches.
    const std::size_t most =
        pattern.front() == L'*' ? text.size() : std::min<std::size_t>(1, text.size());
    for (std::size_t skip = 0; skip <= most; ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() &&
         matches(pattern.substr(1), text.substr(1));
}

std::wstring scheme_of(const std::wstring& uri) {
  const auto colon = uri.find(L':');
  return colon == std::wstring::npos ? std::wstring() : lower(uri.substr(0, colon));
}

}  // namespace

void remember_schemes(const nlohmann::json& schemes) {
  // Each call replaces the earlier registrations rather than adding to them.
  registered().clear();
  for (const auto& scheme : schemes) {
    std::vector<std::wstring> origins;
    for (const auto& origin : scheme["allowed_origins"])
      origins.push_back(wide(origin.get<std::string>()));
    registered()[lower(wide(scheme["name"].get<std::string>()))] = std::move(origins);
  }
}

std::wstring origin_of(const std::wstring& uri) {
  const auto start = uri.find(L"://");
  if (start == std::wstring::npos) return {};
  const auto end = uri.find_first_of(L"/?#", start + 3);
  return lower(uri.substr(0, end));
}

bool origin_allowed(const std::wstring& uri, const std::optional<std::wstring>& origin) {
  const auto scheme = registered().find(scheme_of(uri));
  if (scheme == registered().end() || !origin) return true;
  for (const auto& pattern : scheme->second) {
    if (matches(pattern, *origin)) return true;
  }
  return false;
}

bool loses_body(const std::wstring& uri, const std::wstring& method,
                const std::wstring& initiator_origin, bool from_script) {
  return from_script && method == L"POST" && registered().contains(scheme_of(uri)) &&
         initiator_origin != origin_of(uri);
}

}  // namespace standin
