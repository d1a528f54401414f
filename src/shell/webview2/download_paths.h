// Where a download is saved: in the user's Downloads folder, under the name
// the engine proposes, cleaned as on Linux (the core's download names), and
// numbered when that name is taken, so that no file is ever overwritten:
// "If the path points to an existing file, the file will be overwritten."
// Main thread only.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace shell::webview2 {

class DownloadPaths {
 public:
  // The path to save the download that the engine would save at
  // `engine_path`; nothing if the Downloads folder cannot be had.
  std::optional<std::wstring> path_for(const std::wstring& engine_path);

 private:
  // Handed out in this run: a download still under way has no file yet.
  std::set<std::wstring> given_;
};

}  // namespace shell::webview2
