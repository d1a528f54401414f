#include "shell/gtk/profile_stores.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

constexpr std::size_t kHeaderSize = 100;
// SQLite's files beside a database, which belong to it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

struct Store {
  std::string path;
  StoreShape shape;
};

std::string in(const std::string& folder, const char* name) {
  const GCharPtr path(g_build_filename(folder.c_str(), name, nullptr));
  return path.get();
}

// Local storage: one database per origin, in a folder of its own.
void add_local_storage(const std::string& folder, std::vector<Store>& stores) {
  stores.push_back({folder, StoreShape::Folder});
  GDir* listing = g_dir_open(folder.c_str(), 0, nullptr);
  if (!listing) return;
  while (const gchar* name = g_dir_read_name(listing)) {
    if (g_str_has_suffix(name, ".localstorage")) {
      stores.push_back({in(folder, name), StoreShape::Database});
    }
  }
  g_dir_close(listing);
}

// What WebKitGTK keeps in the two folders (a real run's profile shows them).
std::vector<Store> engine_stores(const ProfileFolders& folders) {
  std::vector<Store> stores = {
      {in(folders.data, "cookies.sqlite"), StoreShape::Database},
      {in(folders.cache, "hsts-storage.sqlite"), StoreShape::Database},
      {in(folders.data, "storage"), StoreShape::Folder},
      {in(folders.cache, "WebKitCache"), StoreShape::Folder},
      {in(folders.cache, "CacheStorage"), StoreShape::Folder},
  };
  add_local_storage(in(folders.data, "localstorage"), stores);
  return stores;
}

std::uint64_t file_size(const std::string& path) {
  GStatBuf info;
  return g_stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
}

std::string head_of(const std::string& path) {
  std::string head(kHeaderSize, '\0');
  std::ifstream file(path, std::ios::binary);
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return head;
}

// Only a verdict of damage counts: a database that cannot be opened here is
// left to the engine. Read as immutable: no lock taken, and no journal or
// shared-memory file left beside a database the engine keeps in WAL mode.
std::optional<std::string> damage_found_by_sqlite(const std::string& path) {
  const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return std::nullopt;
  const std::string immutable = std::string(uri.get()) + "?immutable=1";
  sqlite3* opened = nullptr;
  int status =
      sqlite3_open_v2(immutable.c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> database(opened, sqlite3_close);
  if (status == SQLITE_OK) {
    status = sqlite3_exec(database.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                          nullptr);
  }
  const int primary = status & 0xff;
  if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) return std::nullopt;
  return std::string(database ? sqlite3_errmsg(database.get()) : sqlite3_errstr(status));
}

void move_aside(const std::string& path, const std::string& reason,
                const std::function<void(std::string_view)>& debug_log) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string aside = set_aside_name(path, local);
  for (int attempt = 2; g_file_test(aside.c_str(), G_FILE_TEST_EXISTS); ++attempt) {
    aside = set_aside_name(path, local, attempt);
  }
  const std::string said = "store ERR: " + path + ": " + reason;
  if (g_rename(path.c_str(), aside.c_str()) != 0) {
    if (debug_log) debug_log(said + "; cannot set it aside: " + std::strerror(errno));
    return;
  }
  for (const char* companion : kCompanions) {
    const std::string beside = path + companion;
    if (g_file_test(beside.c_str(), G_FILE_TEST_EXISTS)) {
      g_rename(beside.c_str(), (aside + companion).c_str());
    }
  }
  const GCharPtr name(g_path_get_basename(aside.c_str()));
  if (debug_log) debug_log(said + "; set aside as " + name.get() + ", the engine starts anew");
}

}  // namespace

StoreFacts look_at_store(const std::string& path, StoreShape shape) {
  StoreFacts facts;
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0) return facts;  // nothing there that can be judged
  if (S_ISDIR(info.st_mode)) {
    facts.entry = StoreFacts::Entry::Folder;
    return facts;
  }
  if (!S_ISREG(info.st_mode)) {
    facts.entry = StoreFacts::Entry::Other;
    return facts;
  }
  facts.entry = StoreFacts::Entry::File;
  facts.size = info.st_size;
  if (shape != StoreShape::Database) return facts;
  facts.head = head_of(path);
  facts.write_ahead_log = file_size(path + "-wal") > 0;
  // SQLite is asked only about a file that passes the cheap checks and holds
  // all its pages itself.
  if (facts.size > 0 && !facts.write_ahead_log && !store_damage(shape, facts)) {
    facts.damage_found_by_reader = damage_found_by_sqlite(path);
  }
  return facts;
}

void set_aside_damaged_stores(const ProfileFolders& folders,
                              const std::function<void(std::string_view)>& debug_log) {
  for (const Store& store : engine_stores(folders)) {
    if (const auto damage = store_damage(store.shape, look_at_store(store.path, store.shape))) {
      move_aside(store.path, *damage, debug_log);
    }
  }
}

}  // namespace shell::gtk
