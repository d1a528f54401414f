/*
 * Picks a save path in the engine's folder whose name is neither in use there nor given out
 * before. path_for cleans the name and lets claim_free_name number it, testing each candidate
 * against given_ and the exists callback. Each success adds a folded path to given_.
 */
#include "shell/downloads/given_download_names.h"

#include <algorithm>

#include "shell/downloads/download_names.h"

namespace shell {
namespace {

std::string folded(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return path;
}

}  // namespace

std::optional<std::string> GivenDownloadNames::path_for(
    std::string_view engine_path, const std::function<bool(const std::string&)>& exists) {
  const std::size_t separator = engine_path.find_last_of("/\\");
  // Keeps the trailing separator, so a name can be appended directly; without a separator the
  // folder is empty.
  const std::string folder(
      engine_path.substr(0, separator == std::string_view::npos ? 0 : separator + 1));
  // Rewritten on each attempt, so after a successful claim it holds the accepted path in its
  // original case.
  std::string path;
  const auto claimed = claim_free_name(
      without_windows_reserved(safe_file_name(engine_path)), [&](const std::string& name) {
        path = folder + name;
        return given_.contains(folded(path)) || exists(path) ? NameClaim::Taken
                                                             : NameClaim::Claimed;
      });
  if (!claimed) return std::nullopt;
  given_.insert(folded(path));
  return path;
}

}  // namespace shell
