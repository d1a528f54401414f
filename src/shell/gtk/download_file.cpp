/*
 * Gives a download a hidden temporary file and, once that is filled, a final name that displaces
 * no existing file. create reserves the partial file, the bytes are written to its path, and
 * complete renames it, trying numbered names while earlier ones are taken. A non-empty
 * partial_path_ means there is still a file to remove, so moving the object, completing and
 * discarding each empty it.
 */
#include "shell/gtk/download_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "shell/downloads/download_names.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

constexpr int kMaxNumbered = 9999;

// True when `from` now has the name `to`; false when `to` is taken or the
// system refused. Filesystems without an atomic no-replace rename get a hard
// link and an unlink, which never replace a file either.
bool move_without_replacing(const std::string& from, const std::string& to, bool& taken) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // The filesystem does not support the flag, or the kernel lacks the call.
  if (errno == EINVAL || errno == ENOSYS) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
  }
  // errno comes from whichever call failed last: after EINVAL from the rename, an EEXIST from link
  // still counts as taken.
  taken = errno == EEXIST;
  return false;
}

}  // namespace

std::string download_folder() {
  const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  const GCharPtr fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
  const std::string folder = configured != nullptr ? configured : fallback.get();
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) return {};
  return folder;
}

std::optional<DownloadFile> DownloadFile::create(const std::string& folder,
                                                 const std::string& name) {
  // Hidden, so that nobody takes it for the finished file.
  const GCharPtr pattern(
      g_build_filename(folder.c_str(), ("." + name + ".XXXXXX.part").c_str(), nullptr));
  // Replaces the XXXXXX in place, so pattern then holds the real path, such as
  // ".report.pdf.A1B2C3.part". The mode outlives the rename: 0644, less the umask, is what the
  // finished file has.
  const int fd = g_mkstemp_full(pattern.get(), O_RDWR | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return DownloadFile(folder, name, pattern.get());
}

DownloadFile::DownloadFile(std::string folder, std::string name, std::string partial_path)
    : folder_(std::move(folder)), name_(std::move(name)), partial_path_(std::move(partial_path)) {}

// A moved-from string need not be empty, and a path left in the source would make its destructor
// delete the file.
DownloadFile::DownloadFile(DownloadFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      partial_path_(std::exchange(other.partial_path_, std::string())) {}

DownloadFile::~DownloadFile() {
  discard();
}

void DownloadFile::discard() {
  if (!partial_path_.empty()) g_unlink(partial_path_.c_str());
  partial_path_.clear();
}

// With "report.pdf" and "report (1).pdf" present, n = 0 and 1 find the name taken and n = 2 gives
// "report (2).pdf". A failure other than a taken name ends the search at once, since another
// number would not help. A second call finds no partial file and returns nothing.
std::optional<std::string> DownloadFile::complete() {
  for (int n = 0; n <= kMaxNumbered && !partial_path_.empty(); ++n) {
    const std::string name = numbered_file_name(name_, n);
    const GCharPtr path(g_build_filename(folder_.c_str(), name.c_str(), nullptr));
    bool taken = false;
    if (move_without_replacing(partial_path_, path.get(), taken)) {
      partial_path_.clear();
      return name;
    }
    if (!taken) break;
  }
  discard();
  return std::nullopt;
}

}  // namespace shell::gtk
