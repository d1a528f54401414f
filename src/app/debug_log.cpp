#include "app/debug_log.h"

#include "shell/os/append_only_file.h"
#include "shell/os/profile_directory.h"

namespace vanu {
namespace {

constexpr std::string_view kLogFileName = "vanu_debug.log";
constexpr std::string_view kTag = "[native] ";

}  // namespace

void DebugLog(std::string_view message) {
  const auto directory = shell::profile_directory();
  if (!directory) return;
  auto file = shell::AppendOnlyFile::open(shell::join_path(*directory, kLogFileName));
  if (!file) return;
  constexpr std::string_view kLineEnd = "\n";
  // On a full disk the line is dropped whole rather than torn.
  if (!file->reserve(kTag.size() + message.size() + kLineEnd.size())) return;
  // Three appends, no lock: concurrent writers may interleave between them,
  // but none overwrites another. An empty piece is not written at all.
  for (const std::string_view piece : {kTag, message, kLineEnd}) {
    if (!piece.empty() && !file->append(piece)) return;
  }
}

}  // namespace vanu
