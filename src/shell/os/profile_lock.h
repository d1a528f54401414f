// The lock on the program's per-user data folder, held for the life of the
// process by the one engine that uses the folder. Two engines on one folder
// each keep a picture of the cookies and the local storage of their own, and
// each overwrites what the other wrote. The lock goes with the process,
// however it ends. Built on POSIX so far: a Windows engine locks its own
// user data folder; a counterpart there would be a LockFileEx on the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/base/result.h"

namespace shell {

class ProfileLock {
 public:
  // Takes the lock file in `folder`, which must exist. Nothing when another
  // process holds it; an error when the file cannot be opened or locked.
  static Result<std::optional<ProfileLock>> take(const std::string& folder);

  ProfileLock(ProfileLock&& other) noexcept;
  ProfileLock& operator=(ProfileLock&&) = delete;
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  ~ProfileLock();

  // Where the lock lives, for messages.
  static std::string path_in(const std::string& folder);

 private:
  // A file descriptor, or a Windows HANDLE; -1 is invalid on both.
  using NativeHandle = std::intptr_t;
  explicit ProfileLock(NativeHandle handle) : handle_(handle) {}

  NativeHandle handle_;
};

}  // namespace shell
