/*
 * Picks the next step of a start from what the caller has seen, and builds the profile's claim
 * name and the dialog texts. Nothing is kept between calls, so after LookAgain the caller must
 * pass fresh facts with the time waited so far.
 */
#include "shell/start_checks/second_start.h"

#include <cstdint>
#include <cstdio>

namespace shell {
namespace {

constexpr std::size_t kIdentifierKept = 64;

// FNV-1a: stable across builds and versions, which is all a name needs here;
// the claim is no secret.
std::uint64_t digest(std::string_view text, bool ignore_case) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    // Folds ASCII letters only; the bytes of other letters are hashed as they are.
    if (ignore_case && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

}  // namespace

SecondStartStep next_second_start_step(const SecondStartLook& look) {
  // The claim outranks the rest: once it is held, the start runs here even if the wait is over.
  if (look.claim_held) return SecondStartStep::RunHere;
  if (look.running_answers) return SecondStartStep::HandOver;
  if (look.waited < kSecondStartWaitLimit) return SecondStartStep::LookAgain;
  return SecondStartStep::Refuse;
}

std::string profile_claim_name(std::string_view identifier, std::string_view profile_folder,
                               bool ignore_case) {
  std::string name;
  // Each byte outside the plain set becomes '-', so the whole name is at most 64 + 1 + 16 = 81
  // characters.
  for (char c : identifier.substr(0, kIdentifierKept)) name += plain(c) ? c : '-';
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx",
                static_cast<unsigned long long>(digest(profile_folder, ignore_case)));
  return name + "." + hex;
}

std::string already_running_text(const std::string& product_name, const std::string& folder) {
  return product_name + "已在运行：另一个" + product_name + "正在使用这个用户的资料文件夹（" +
         folder + "）。请使用已打开的窗口。";
}

std::string other_version_running_text(const std::string& product_name) {
  return "另一个版本的" + product_name +
         "正在运行，并在使用这个用户的资料文件夹。请先关闭正在运行的" + product_name +
         "，再启动这个" + product_name + "。";
}

}  // namespace shell
