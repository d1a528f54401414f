// A file opened for appending only: every write lands at the current end of
// the file, so writers in several threads and processes never overwrite each
// other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

class AppendOnlyFile {
 public:
  // Opens or creates the file (`path` is UTF-8); never truncates; not
  // inherited by children. Other openers may read, write and delete it meanwhile.
  static std::optional<AppendOnlyFile> open(const std::string& path);

  AppendOnlyFile(AppendOnlyFile&& other) noexcept;
  AppendOnlyFile& operator=(AppendOnlyFile&&) = delete;
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  ~AppendOnlyFile();

  // Makes room at the end for `bytes` more bytes, so that appends of that
  // many do not run out of space halfway. False when the disk has no room;
  // true where the system cannot reserve (the appends then find out).
  bool reserve(std::size_t bytes);

  // One append of all the bytes. False when the system refused it.
  bool append(std::string_view bytes);

 private:
  // A file descriptor, or a Windows HANDLE; -1 is invalid on both.
  using NativeHandle = std::intptr_t;
  explicit AppendOnlyFile(NativeHandle handle) : handle_(handle) {}
  NativeHandle handle_;
};

}  // namespace shell
