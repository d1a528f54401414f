/*
 * Works out the two per-user folders and makes sure, before the engine starts, that both exist and
 * can be written. The first one that fails ends the check, and its reason goes to the log, the
 * dialog and the returned error alike.
 */
#include "shell/gtk/profile_folders.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/message_dialog.h"

namespace shell::gtk {
namespace {

std::string user_folder(const gchar* base, const std::string& identifier) {
  const GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

std::optional<std::string> unusable(const std::string& folder) {
  // Succeeds for a folder that is already there and leaves its mode alone; 0700 applies to folders
  // made here.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return "cannot make " + folder + ": " + std::strerror(errno);
  }
  // Needed as well, since an existing folder, say on a read-only mount, passes the step above.
  if (g_access(folder.c_str(), W_OK) != 0) {
    return "cannot write to " + folder + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

void show_refusal(const std::string& product_name, const std::string& reason) {
  run_message_dialog({.message = product_name +
                                 "无法创建或写入保存用户资料的文件夹，因此不会打开。\n\n" + reason +
                                 "\n\n请检查该路径（以及 XDG_DATA_HOME、XDG_CACHE_HOME）后再启动。",
                      .title = "Error",
                      .kind = MessageDialog::Kind::Error,
                      .buttons = MessageDialog::Buttons::Ok});
}

}  // namespace

ProfileFolders profile_folders(const std::string& identifier) {
  return {.data = user_folder(g_get_user_data_dir(), identifier),
          .cache = user_folder(g_get_user_cache_dir(), identifier)};
}

Result<void> make_profile_folders(const ProfileFolders& folders, const std::string& product_name,
                                  const std::function<void(std::string_view)>& debug_log) {
  for (const std::string* folder : {&folders.data, &folders.cache}) {
    if (const auto reason = unusable(*folder)) {
      // Logged before the dialog, which blocks until it is closed, so the reason is on record
      // meanwhile. An empty debug_log is allowed.
      if (debug_log) debug_log("profile ERR: " + *reason);
      show_refusal(product_name, *reason);
      return Error{"cannot use the profile: " + *reason};
    }
  }
  return {};
}

}  // namespace shell::gtk
