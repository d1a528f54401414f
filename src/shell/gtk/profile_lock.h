// The lock on the program's per-user data folder, held for the life of the
// process by the one engine that uses the folder. Two engines on one folder
// each keep a picture of the cookies and the local storage of their own, and
// each overwrites what the other wrote.
#pragma once

#include <optional>
#include <string>

#include "shell/base/result.h"

namespace shell::gtk {

class ProfileLock {
 public:
  // Takes the lock file in `folder`, making the folder if need be. Nothing
  // when another process holds it; an error when the file cannot be opened
  // or locked.
  static Result<std::optional<ProfileLock>> take(const std::string& folder);

  ProfileLock(ProfileLock&& other) noexcept;
  ProfileLock& operator=(ProfileLock&&) = delete;
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;
  ~ProfileLock();

  // Where the lock lives, for messages.
  static std::string path_in(const std::string& folder);

 private:
  explicit ProfileLock(int descriptor) : descriptor_(descriptor) {}

  int descriptor_;
};

}  // namespace shell::gtk
