// The program's version as semantic-version text describes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace shell {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;

  // Semantic-version text: MAJOR.MINOR.PATCH[-PRE][+BUILD].
  static Result<Version> parse(std::string_view text);
};

}  // namespace shell
