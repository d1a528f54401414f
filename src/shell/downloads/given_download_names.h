// The names given to the downloads of an engine that writes each file itself,
// once the bytes are in: a name is given once in a run, as its file comes
// only later, and never the name of a file already there.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace shell {

class GivenDownloadNames {
 public:
  // The path to save at, in the folder of `engine_path` (the engine's own
  // choice, UTF-8, with "\" or "/" between parts), under the name it ends in,
  // cleaned, without the characters Windows refuses, and numbered past the
  // names given before and those `exists` finds. Names that differ only in
  // the case of ASCII letters count as one, as Windows' file systems have
  // them. Nothing when every alternative is taken.
  std::optional<std::string> path_for(std::string_view engine_path,
                                      const std::function<bool(const std::string&)>& exists);

 private:
  std::set<std::string> given_;  // paths, ASCII letters in lower case
};

}  // namespace shell
