// A file opened for appending only: every write lands at the current end of
// the file, so writers in several threads and processes never overwrite each
// other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

class AppendOnlyFile {
 public:
  // Opens or creates the file; never truncates; not inherited by children.
  static std::optional<AppendOnlyFile> open(const std::string& path);

  AppendOnlyFile(AppendOnlyFile&& other) noexcept;
  AppendOnlyFile& operator=(AppendOnlyFile&&) = delete;
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  ~AppendOnlyFile();

  // One append of all the bytes. False when the system refused it.
  bool append(std::string_view bytes);

 private:
  explicit AppendOnlyFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace shell
