// One program per profile on Windows (the decision is in
// shell/start_checks/second_start.h). The claim is a named mutex in the
// session's own namespace, held for the process's life and let go by the
// system however it ends. The running program answers later starts on a
// message-only window whose class is named after the profile: found by that
// name alone, never by a window title that a page could set.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <variant>

#include "shell/base/result.h"
#include "shell/runtime/backend.h"

namespace shell::webview2 {

class ProfileClaim {
 public:
  using Start = std::variant<std::unique_ptr<ProfileClaim>, HandedOver>;

  // Main thread, before the engine starts on `folder`. The claim, or the
  // start handed over to the program that holds it; an error, told to the
  // user in the "Error" dialog first, when that program does not answer.
  static Result<Start> take(const std::string& identifier, const std::string& product_name,
                            const std::wstring& folder);
  ProfileClaim(const ProfileClaim&) = delete;
  ProfileClaim& operator=(const ProfileClaim&) = delete;
  ~ProfileClaim();

 private:
  ProfileClaim(HANDLE mutex, HWND answering) : mutex_(mutex), answering_(answering) {}
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  const HANDLE mutex_;
  const HWND answering_;
};

}  // namespace shell::webview2
