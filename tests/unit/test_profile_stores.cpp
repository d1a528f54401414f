// The start-up check of the engine's stores, on real files: stores as a real
// run of the engine wrote them (stores/), and the same damaged as a power cut
// or a bad disk leaves them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/profile_stores.h"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

// Must stand above kCookies, which reads from this folder during static initialisation; within one
// source file, such objects are initialised in order of definition.
const fs::path kEngineStores = fs::path(VANU_SOURCE_DIR) / "tests/unit/stores";

std::string bytes_of(const fs::path& path) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class StoreFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vanu-stores-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer it is given, so the pattern must be writable and
    // afterwards holds the real folder name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      found.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets two listings be compared with ==.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path folder_;
};

struct StoreCase {
  const char* what;
  StoreShape shape;
  // Makes the store at the path given; nothing made means none is there.
  void (*make)(const fs::path&);
  // A prefix is enough because some reasons go on with details, such as the library's own message
  // after "SQLite: ".
  const char* damage;  // the start of the verdict's reason; null when kept
};

const std::string kCookies = bytes_of(kEngineStores / "cookies.sqlite");

// The kept rows matter as much as the damaged ones: a missing or an empty store must not be
// reported, since the engine can start from either.
const StoreCase kCases[] = {
    {"cookies as the engine wrote them", StoreShape::Database,
     [](const fs::path& at) { write(at, kCookies); }, nullptr},
    {"local storage as the engine wrote it (WAL mode)", StoreShape::Database,
     [](const fs::path& at) {
       write(at, bytes_of(kEngineStores / "http_127.0.0.1_47801.localstorage"));
     },
     nullptr},
    {"HSTS as the engine wrote it", StoreShape::Database,
     [](const fs::path& at) { write(at, bytes_of(kEngineStores / "hsts-storage.sqlite")); },
     nullptr},
    {"an empty file, which SQLite takes for a new database", StoreShape::Database,
     [](const fs::path& at) { write(at, ""); }, nullptr},
    {"missing", StoreShape::Database, [](const fs::path&) {}, nullptr},
    {"garbage", StoreShape::Database,
     [](const fs::path& at) { write(at, std::string(8192, '\x5a')); }, "not an SQLite database"},
    {"cut off inside its header", StoreShape::Database,
     [](const fs::path& at) { write(at, kCookies.substr(0, 60)); }, "too short for a database"},
    {"cut short by a page", StoreShape::Database,
     [](const fs::path& at) { write(at, kCookies.substr(0, 4096)); },
     "cut short: 4096 of its 8192"},
    {"the schema overwritten, the header whole", StoreShape::Database,
     [](const fs::path& at) {
       std::string damaged = kCookies;
       // An SQLite header takes the first 100 bytes. Filling the rest of the first 4096 leaves the
       // header's own fields valid, so the damage shows only when SQLite reads the schema.
       std::fill(damaged.begin() + 100, damaged.begin() + 4096, '\xff');
       write(at, damaged);
     },
     "SQLite: "},
    {"a header whose page size is none", StoreShape::Database,
     [](const fs::path& at) {
       std::string damaged = kCookies;
       // Bytes 16 and 17 hold the page size, high byte first. 0x0301 is 769, which is not a power
       // of two and so cannot be a page size.
       damaged[16] = '\x03';
       damaged[17] = '\x01';
       write(at, damaged);
     },
     "an SQLite header with no valid page size"},
    {"a folder where the database should be", StoreShape::Database,
     [](const fs::path& at) { fs::create_directory(at); }, "a folder where a database should be"},
    {"a folder store as a folder", StoreShape::Folder,
     [](const fs::path& at) { fs::create_directory(at); }, nullptr},
    {"a file where a folder store should be", StoreShape::Folder,
     [](const fs::path& at) { write(at, "x"); }, "not a folder"},
    {"a folder store missing", StoreShape::Folder, [](const fs::path&) {}, nullptr},
};

TEST_F(StoreFolder, EachStoreIsJudgedByWhatIsThere) {
  for (const StoreCase& store : kCases) {
    SCOPED_TRACE(store.what);
    const fs::path at = folder_ / "store";
    store.make(at);
    // Listed after the store is made, so a difference later can come only from the look itself.
    const auto before = names();
    const auto damage = store_damage(store.shape, look_at_store(at.string(), store.shape));
    if (store.damage == nullptr) {
      EXPECT_EQ(damage, std::nullopt);
    } else {
      ASSERT_TRUE(damage.has_value());
      // rfind with position 0 tries the start of the string alone, which makes this a starts-with
      // test.
      EXPECT_EQ(damage->rfind(store.damage, 0), 0u) << *damage;
    }
    // Looking leaves the folder as it was: no journal or lock file beside.
    EXPECT_EQ(names(), before);
    // The rows share one path, so a folder left by one would block the file the next one writes.
    // Where nothing was made, remove_all simply does nothing.
    fs::remove_all(at);
  }
}

TEST_F(StoreFolder, ACutDatabaseWithItsWriteAheadLogIsLeftToTheEngine) {
  // The log holds the pages the file has not been given yet.
  write(folder_ / "cookies.sqlite", kCookies.substr(0, 4096));
  // The same cut file without a log is reported as "cut short" in the table above. The log here is
  // mere filler, so the verdict cannot rest on readable pages in it.
  write(folder_ / "cookies.sqlite-wal", std::string(4096, '\1'));
  EXPECT_EQ(store_damage(StoreShape::Database, look_at_store((folder_ / "cookies.sqlite").string(),
                                                             StoreShape::Database)),
            std::nullopt);
}

TEST_F(StoreFolder, DamagedStoresAreSetAsideWithTheirJournalsAndLogged) {
  const fs::path data = folder_ / "data";
  const fs::path cache = folder_ / "cache";
  fs::create_directories(data / "localstorage");
  fs::create_directories(cache);
  // Nine bytes, which is the count the expected reason quotes.
  write(data / "cookies.sqlite", "power cut");
  write(data / "cookies.sqlite-journal", "j");
  // Long enough to pass for a database by length, so it is the content that gives it away.
  write(data / "localstorage" / "https_a.example_0.localstorage", std::string(4096, '\0'));
  write(data / "localstorage" / "https_b.example_0.localstorage", kCookies);
  write(cache / "hsts-storage.sqlite", bytes_of(kEngineStores / "hsts-storage.sqlite"));
  write(cache / "WebKitCache", "a file");
  std::vector<std::string> lines;

  // The callback copies each line into a string, because a string_view does not own its text and
  // the lines are read after the call.
  set_aside_damaged_stores({.data = data.string(), .cache = cache.string()},
                           [&lines](std::string_view line) { lines.emplace_back(line); });

  // One line for each damaged store. The journal gets none of its own, and the two sound databases
  // are not mentioned.
  ASSERT_EQ(lines.size(), 3u);
  const std::pair<fs::path, const char*> damaged[] = {
      {data / "cookies.sqlite", "too short for a database (9 bytes)"},
      {cache / "WebKitCache", "not a folder"},
      {data / "localstorage" / "https_a.example_0.localstorage", "not an SQLite database"},
  };
  for (const auto& [path, reason] : damaged) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(fs::exists(path));
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
      const std::string name = entry.path().filename().string();
      // The rest of the name depends on the clock, so the test finds it by its fixed start.
      if (name.rfind(path.filename().string() + ".damaged-", 0) == 0) aside.push_back(name);
    }
    // Also guards the dereference below, since min_element on an empty list gives the end
    // iterator.
    ASSERT_FALSE(aside.empty());
    // A name that extends another sorts after it. Should a journal set aside under the database's
    // new name match the prefix too, the smallest is still the database.
    const std::string line = "store ERR: " + path.string() + ": " + reason + "; set aside as " +
                             *std::min_element(aside.begin(), aside.end()) +
                             ", the engine starts anew";
    // Searched for rather than compared by position, so the order of the lines is left open.
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  // The journal went with its database; sound stores stay where they were.
  EXPECT_FALSE(fs::exists(data / "cookies.sqlite-journal"));
  EXPECT_EQ(bytes_of(data / "localstorage" / "https_b.example_0.localstorage"), kCookies);
  EXPECT_TRUE(fs::exists(cache / "hsts-storage.sqlite"));
}

TEST(SetAsideName, IsDatedAndNumberedWhenTaken) {
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so 11 is December and comes out as 12 in the
  // name.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 18;
  when.tm_hour = 9;
  when.tm_min = 15;
  EXPECT_EQ(set_aside_name("cookies.sqlite", when), "cookies.sqlite.damaged-20261218-091500");
  // The number is added as a suffix for a name already in use; left out, as in the call above, it
  // adds nothing.
  EXPECT_EQ(set_aside_name("cookies.sqlite", when, 2), "cookies.sqlite.damaged-20261218-091500-2");
}

}  // namespace
}  // namespace shell::gtk
