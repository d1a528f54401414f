// An absolute URL, parsed and serialised as the WHATWG URL Standard says.
#pragma once

#include <string>
#include <string_view>

#include "shell/result.h"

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

}  // namespace shell
