// An absolute URL, parsed and serialised as the WHATWG URL Standard says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace shell {

class Url {
 public:
  // Accepts absolute URLs only; the error says what is wrong with the text.
  static Result<Url> parse(std::string_view text);

  const std::string& str() const { return serialized_; }
  const std::string& host() const { return host_; }

 private:
  Url(std::string serialized, std::string host)
      : serialized_(std::move(serialized)), host_(std::move(host)) {}

  std::string serialized_;
  std::string host_;
};

// The path of an absolute URL as the URL Standard parses it, still
// percent-encoded; empty when `text` does not parse.
std::optional<std::string> url_path(std::string_view text);

}  // namespace shell
