// Whether a store that the engine keeps in the profile can be used as what it
// should be. The backend looks (cheaply: what is there, a file's size and
// first bytes, a read of a database's schema) and the verdict is made here. A
// store is judged damaged only for what no sound store, of this engine's
// version or another, shows: a database whose header is not SQLite's, that is
// shorter than its header says, or that SQLite itself finds damaged.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// What a store is when sound: one SQLite database, or a folder of the engine's.
enum class StoreShape { Database, Folder };

// What the backend found where a store should be.
struct StoreFacts {
  enum class Entry { Missing, File, Folder, Other };
  Entry entry = Entry::Missing;
  std::uint64_t size = 0;  // of a file
  std::string head;        // a file's first 100 bytes, all of it if shorter
  // A non-empty write-ahead log beside the database: it holds pages that the
  // file itself may not have yet, so the file's size tells nothing.
  bool write_ahead_log = false;
  // What SQLite said when it read the schema and found the database damaged;
  // nothing when it read it, or could not tell (busy, no access).
  std::optional<std::string> damage_found_by_reader;
};

// Why the store must be set aside, or nothing when the engine can use it.
std::optional<std::string> store_damage(StoreShape shape, const StoreFacts& facts);

// The name a damaged store is set aside under, next to where it was:
// "cookies.sqlite.damaged-20261218-091500" at local time `when`; a second
// store set aside in the same second gets "-2", and so on (`attempt`).
std::string set_aside_name(std::string_view name, const std::tm& when, int attempt = 1);

}  // namespace shell
