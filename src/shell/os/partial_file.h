// The file a download writes while its bytes arrive: hidden, of its own, in
// the download folder, and put under its final name only once they are all
// there, so that a failed or cancelled download never leaves a partial file
// under a name the user would open. Built on POSIX so far: on Windows the
// engine writes its downloads itself.
#pragma once

#include <optional>
#include <string>

#include "shell/base/name_claim.h"

namespace shell {

class PartialFile {
 public:
  // A new, empty, hidden file in `folder` for a download to be named `name`
  // (a plain file name); nothing when it cannot be made.
  static std::optional<PartialFile> create(const std::string& folder, const std::string& name);

  PartialFile(PartialFile&& other) noexcept;
  PartialFile& operator=(PartialFile&&) = delete;
  PartialFile(const PartialFile&) = delete;
  ~PartialFile();  // removes the file unless it was put in place

  const std::string& path() const { return path_; }

  // Puts the file at `path` in its folder if no file has that name, never
  // replacing one: the name is claimed with an empty file of its own first,
  // which the move then replaces in one step.
  NameClaim move_to_new(const std::string& path);

 private:
  explicit PartialFile(std::string path) : path_(std::move(path)) {}

  std::string path_;  // empty once put in place
};

}  // namespace shell
