// Requests to the bridge endpoint as a backend would make them, and a sink
// that records the answer, for the endpoint's tests.
#pragma once

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/base/origins.h"
#include "shell/bridge/bridge_key.h"
#include "shell/bridge/bridge_request.h"

namespace shell::testing {

struct RecordedAnswer {
  int status = 0;
  HttpHeaders headers;
  std::string body;
  int count = 0;  // how many answers the sink got

  // Every value of the header `name`, in order.
  std::vector<std::string> header(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
      if (key == name) values.push_back(value);
    }
    return values;
  }
};

inline BridgeSink recording(RecordedAnswer& answer) {
  return [&answer](int status, const HttpHeaders& headers, std::string_view body) {
    answer.status = status;
    answer.headers = headers;
    answer.body = std::string(body);
    ++answer.count;
  };
}

// What the endpoint asked of a body reader.
struct BodyReads {
  int count = 0;
  std::size_t limit = 0;
};

// A reader that hands over `read` at once and counts its calls in `reads`.
inline BodyReader reader_of(ReadBody read, std::shared_ptr<BodyReads> reads) {
  return [read = std::move(read), reads](std::size_t limit, std::function<void(ReadBody)> done) {
    ++reads->count;
    reads->limit = limit;
    done(read);
  };
}

inline ReadBody body_of(const std::string& text) {
  return ReadBody::read({text.begin(), text.end()});
}

// The bridge script's address for `command`: every byte but letters, digits
// and "_" percent-encoded.
inline std::string bridge_url(const std::string& command, bool raw_body = false) {
  std::string url(bridge_base());
  for (const unsigned char c : command) {
    if (std::isalnum(c) != 0 || c == '_') {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return raw_body ? url + "?body=raw" : url;
}

// A call as a packaged page's bridge script makes it, this run's key with it.
inline BridgeRequest bridge_post(std::optional<std::string> origin, std::string url,
                                 BodyReader reader, std::string window_label = "vanu") {
  return {.method = "POST",
          .origin = std::move(origin),
          .key = bridge_key(),
          .url = std::move(url),
          .window_label = std::move(window_label),
          .read_body = std::move(reader)};
}

}  // namespace shell::testing
