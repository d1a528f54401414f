// The file a download writes: a hidden file of its own in the download folder
// while the bytes arrive, moved to its final name only once they are all
// there, so that a failed or cancelled download never leaves a partial file
// under a name the user would open. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace shell::gtk {

// The user's download folder, created if missing; empty when it cannot be.
std::string download_folder();

class DownloadFile {
 public:
  // A new, empty partial file in `folder` for a download to be named `name`
  // (a plain file name); nothing when it cannot be created.
  static std::optional<DownloadFile> create(const std::string& folder, const std::string& name);

  DownloadFile(DownloadFile&& other) noexcept;
  DownloadFile& operator=(DownloadFile&&) = delete;
  DownloadFile(const DownloadFile&) = delete;
  ~DownloadFile();

  const std::string& partial_path() const { return partial_path_; }

  // Moves the partial file to the name, or to the first "name (n).ext" that
  // no file takes; never replaces a file. The final name, or nothing if the
  // move failed (the partial file is then removed).
  std::optional<std::string> complete();

 private:
  DownloadFile(std::string folder, std::string name, std::string partial_path);
  void discard();

  std::string folder_;
  std::string name_;
  std::string partial_path_;  // empty once moved or removed
};

}  // namespace shell::gtk
