/*
 * Exercises AppendOnlyFile against real files in temporary directories, often with a raw
 * CreateFileW handle as the control that shows what Windows does without the behaviour under test.
 * The first tests cover content, paths and refusals; the later ones cover sharing, handle
 * inheritance and concurrent appends. The concurrent tests start helper processes and threads that
 * wait on named events, let them write numbered records while another process keeps the file open,
 * then parse the file to account for each record. Files are closed before their content or
 * directory is checked, except where an open handle is itself the point.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "append_record.h"
#include "child_process.h"
#include "shell/os/append_only_file.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using shell::AppendOnlyFile;
using vanu_test::ChildProcess;
using vanu_test::read_file;
using vanu_test::TemporaryDirectory;
using vanu_test::utf8_of;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Bounds only the wait for the reader's ready signal; the writer threads wait for their start
// without a limit.
constexpr DWORD kChildTimeoutMs = 60'000;
// The writers of the append tests: two child processes and four threads.
constexpr std::array<const char*, 6> kWriters = {"child-a",  "child-b",  "thread-1",
                                                 "thread-2", "thread-3", "thread-4"};
// Records are numbered 0 to 299 for each writer, so a full run leaves 6 * 300 = 1800 lines.
constexpr int kRecords = 300;

// Replaces any earlier content. Binary mode keeps "\n" as one byte, and the temporary stream
// closes at the end of the statement, so no handle of ours lingers to disturb the sharing tests.
void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// What a directory holds, names and sizes, to see that a failure left nothing.
std::map<fs::path, std::uintmax_t> contents_of(const fs::path& directory) {
  std::map<fs::path, std::uintmax_t> contents;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    // Directories count as size 0 because file_size is not meaningful for them; their presence as
    // a key is what gets compared.
    contents[entry.path()] = entry.is_regular_file() ? entry.file_size() : 0;
  }
  return contents;
}

// A handle opened directly, to compare our sharing with.
struct RawHandle {
  // OPEN_ALWAYS creates the file if it is missing, which the inheritance test relies on for its
  // first open. It never truncates, so probing an existing file leaves its content alone.
  RawHandle(const fs::path& path, DWORD access, DWORD share, BOOL inherited = FALSE) {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, inherited};
    handle = CreateFileW(path.c_str(), access, share, &attributes, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read at once, before another call can replace it. It tells a failure's reason only when
    // opened() is false: opening an existing file with OPEN_ALWAYS succeeds and still sets
    // ERROR_ALREADY_EXISTS.
    error = GetLastError();
  }
  ~RawHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  bool opened() const { return handle != INVALID_HANDLE_VALUE; }
  HANDLE handle;
  DWORD error;
};

// A named manual-reset event the helper children can open.
struct NamedEvent {
  // The process id keeps test runs in the same session apart. The event starts unset, and being
  // manual-reset it stays set after one SetEvent, so it releases several waiters, including those
  // that arrive late. The purpose is widened byte by byte, so it must be ASCII.
  explicit NamedEvent(const std::string& purpose)
      : name(L"Local\\vanu-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::wstring(purpose.begin(), purpose.end())),
        handle(CreateEventW(nullptr, TRUE, FALSE, name.c_str())) {}
  ~NamedEvent() { CloseHandle(handle); }
  // Must stay declared before handle, whose initializer reads it.
  std::wstring name;
  HANDLE handle;
};

TEST(AppendOnlyFile, AddsAfterTheLastByteOfWhatIsThere) {
  struct Case {
    const char* label;
    std::optional<std::string> earlier;
  };
  const Case cases[] = {
      {"missing file", std::nullopt},
      {"empty file", ""},
      {"last byte not a line feed", "earlier run"},
      {"earlier lines", "[native] one\n[native] two\n"},
  };
  for (const auto& [label, earlier] : cases) {
    SCOPED_TRACE(label);
    const TemporaryDirectory directory;
    const fs::path path = directory.path() / "vanu_debug.log";
    // No value leaves the file missing, while an empty string creates a file of zero bytes.
    if (earlier) write_file(path, *earlier);
    {
      auto file = AppendOnlyFile::open(utf8_of(path));
      ASSERT_TRUE(file);
      EXPECT_TRUE(file->append("[native] "));
      EXPECT_TRUE(file->append("line\n"));
    }
    EXPECT_EQ(read_file(path), earlier.value_or("") + "[native] line\n");
  }
}

TEST(AppendOnlyFile, TakesUtf8PathsWithChineseNames) {
  const TemporaryDirectory directory;
  const fs::path folder = directory.path() / L"\u7528\u6237";
  fs::create_directory(folder);
  const fs::path path = folder / L"\u74e6\u52aa.log";
  {
    // The path is spelled here as UTF-8 bytes, while the folder and the file read back below are
    // named in UTF-16, so a wrong conversion cannot cancel itself out.
    auto file = AppendOnlyFile::open(utf8_of(directory.path()) + "\\用户\\瓦努.log");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->append("瓦努\n"));
  }
  EXPECT_EQ(read_file(path), "瓦努\n");
  // A second entry would mean the name was also created in some misdecoded form.
  EXPECT_EQ(contents_of(folder).size(), 1u);
}

TEST(AppendOnlyFile, FailsWithoutEffectWhereNoFileCanBeWritten) {
  struct Case {
    const char* label;
    // Builds the obstacle and returns the path to open.
    std::function<std::string(const fs::path&)> prepare;
  };
  const Case cases[] = {
      {"directory in place of the file",
       [](const fs::path& directory) {
         fs::create_directory(directory / "vanu_debug.log");
         return utf8_of(directory / "vanu_debug.log");
       }},
      {"missing directory",
       [](const fs::path& directory) { return utf8_of(directory / "missing" / "vanu_debug.log"); }},
      {"path not valid UTF-8",
       [](const fs::path& directory) { return utf8_of(directory) + "\\vanu\xFF.log"; }},
  };
  for (const auto& [label, prepare] : cases) {
    SCOPED_TRACE(label);
    const TemporaryDirectory directory;
    const std::string path = prepare(directory.path());
    // Taken after prepare, so the obstacle itself is part of the expected content.
    const auto before = contents_of(directory.path());
    auto file = AppendOnlyFile::open(path);
    // Either outcome is accepted: open may refuse, or it may return an object whose append reports
    // failure.
    if (file) {
      EXPECT_FALSE(file->append("lost\n"));
    }
    file.reset();
    EXPECT_EQ(contents_of(directory.path()), before);
  }
}

TEST(AppendOnlyFile, ReadOnlyFileIsLeftAlone) {
  const TemporaryDirectory directory;
  const fs::path path = directory.path() / "vanu_debug.log";
  write_file(path, "kept");
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // The probe handle is a temporary that closes as soon as the condition is evaluated, so it is
  // gone before the file under test is opened.
  if (RawHandle(path, GENERIC_WRITE, kShareAll).opened()) {
    // Wine run as root: the user may write any file, whatever its attributes.
    GTEST_SKIP() << "this system lets the user write read-only files";
  }
  auto file = AppendOnlyFile::open(utf8_of(path));
  if (file) {
    EXPECT_FALSE(file->append("lost\n"));
  }
  file.reset();
  EXPECT_EQ(read_file(path), "kept");
}

TEST(AppendOnlyFile, OthersMayRenameOrDeleteTheFileWhileItIsOpen) {
  struct Case {
    const char* label;
    std::function<BOOL(const fs::path& path, const fs::path& other)> act;
    const char* left_in_other;  // null: nothing is left under either name
  };
  const Case cases[] = {
      {"rename",
       [](const fs::path& path, const fs::path& other) {
         // Without flags the move does not replace an existing target, so other must not exist
         // beforehand.
         return MoveFileExW(path.c_str(), other.c_str(), 0);
       },
       "before after"},
      {"delete", [](const fs::path& path, const fs::path&) { return DeleteFileW(path.c_str()); },
       nullptr},
  };
  for (const auto& [label, act, left_in_other] : cases) {
    SCOPED_TRACE(label);
    const TemporaryDirectory directory;
    const fs::path path = directory.path() / "vanu_debug.log";
    const fs::path other = directory.path() / "renamed.log";
    write_file(path, "before");
    {
      // Without delete sharing, the same act is refused.
      const RawHandle unshared(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE);
      ASSERT_TRUE(unshared.opened());
      EXPECT_FALSE(act(path, other));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    {
      auto file = AppendOnlyFile::open(utf8_of(path));
      ASSERT_TRUE(file);
      EXPECT_TRUE(act(path, other)) << GetLastError();
      // The handle follows the file, not its name: after the rename the bytes land in renamed.log,
      // giving "before after", and after the delete they go to a file that is about to vanish.
      EXPECT_TRUE(file->append(" after"));
    }
    // Checked only after the handle is closed, because a deleted file's name can remain until its
    // last handle goes.
    EXPECT_FALSE(fs::exists(path));
    if (left_in_other) {
      EXPECT_EQ(read_file(other), left_in_other);
    } else {
      EXPECT_FALSE(fs::exists(other));
    }
  }
}

TEST(AppendOnlyFile, ChildProcessesDoNotInheritTheHandle) {
  const TemporaryDirectory directory;
  const fs::path path = directory.path() / "vanu_debug.log";
  // Starts a child while the handle from `open` is open, closes that handle,
  // and tells whether the file can then be opened exclusively: only if the
  // child holds no copy.
  const auto exclusive_open_after_child_started = [&](auto open) {
    const NamedEvent release("inherit-release");
    auto handle = open();
    EXPECT_TRUE(handle);
    // Inheritance happens when the process is created, so the handle has to be open at this point.
    ChildProcess child({L"wait", release.name});
    handle.reset();
    // Sharing nothing makes this open fail while any other handle with read, write or append
    // access to the file exists, and the parent's own was closed just above.
    const RawHandle exclusive(path, GENERIC_READ, 0);
    SetEvent(release.handle);
    EXPECT_EQ(child.wait().exit_status, 0u);
    return exclusive.opened();
  };
  // The control case: it proves that the child does receive inheritable handles, without which the
  // success expected below would show nothing.
  EXPECT_FALSE(exclusive_open_after_child_started([&] {
    return std::make_unique<RawHandle>(path, FILE_APPEND_DATA, kShareAll, TRUE);
  })) << "an inheritable handle stays open in the child";
  EXPECT_TRUE(
      exclusive_open_after_child_started([&] { return AppendOnlyFile::open(utf8_of(path)); }));
}

// Each writer's records must all be in the file, each whole and exactly once.
void expect_all_records(const std::string& content) {
  // The ASSERT macros leave only this function, not the calling test, so it has to be the last
  // step there.
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.back(), '\n');
  std::map<std::string, std::vector<int>> seen;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    const auto writer_end = line.find(':');
    const auto number_end = line.find(':', writer_end + 1);
    // A line without any colon is caught too: writer_end is then npos, adding 1 wraps to 0, and
    // the second search also finds nothing.
    ASSERT_NE(number_end, std::string::npos) << "torn record: " << line.substr(0, 80);
    const std::string writer = line.substr(0, writer_end);
    const int number = std::stoi(line.substr(writer_end + 1, number_end - writer_end - 1));
    // Rebuilding the record from its parsed writer and number checks every byte, so a line with
    // two records mixed together fails even if its start looks right.
    ASSERT_EQ(line + "\n", vanu_test::append_record(writer, number)) << "torn record";
    seen[writer].push_back(number);
  }
  ASSERT_EQ(seen.size(), kWriters.size());
  for (const auto& writer : kWriters) {
    SCOPED_TRACE(writer);
    auto& numbers = seen[writer];
    std::sort(numbers.begin(), numbers.end());
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kRecords));
    // With the count fixed at 300, a duplicate that hides a loss shows as a shift: 0, 1, 1, 3
    // fails at index 2. Sorting means the order within the file is not checked.
    for (int number = 0; number < kRecords; ++number) EXPECT_EQ(numbers[number], number);
  }
}

// Wine 8 appends by reading the file's size and writing at that offset, so two
// appends through separate handles at the same moment can land on the same
// bytes. Windows makes each append one step.
bool appends_are_atomic() {
  // Wine's ntdll exports this function and that of Windows does not.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

// Starts the writers of kWriters, each appending kRecords records, each record
// through its own open, once its start event is set. Returns, for each, how to
// wait for its end.
std::vector<std::function<void()>> start_writers(
    const fs::path& path, const std::function<const NamedEvent&(std::size_t)>& start_of,
    std::atomic<int>& failed_appends) {
  // The caller must run each returned function before path, failed_appends or the events go away:
  // threads hold the first two by reference and the event as a bare handle, and destroying an
  // unjoined std::thread ends the process.
  std::vector<std::function<void()>> wait_for_writer;
  for (std::size_t i = 0; i < kWriters.size(); ++i) {
    const std::string writer = kWriters[i];
    if (writer.starts_with("child")) {
      // Shared ownership because std::function needs a copyable callable; the same goes for the
      // thread below.
      auto child = std::make_shared<ChildProcess>(std::vector<std::wstring>{
          L"append", path.wstring(), std::wstring(writer.begin(), writer.end()),
          std::to_wstring(kRecords), start_of(i).name});
      wait_for_writer.push_back([child] { EXPECT_EQ(child->wait().exit_status, 0u); });
      continue;
    }
    auto thread =
        std::make_shared<std::thread>([&path, &failed_appends, writer, start = start_of(i).handle] {
          WaitForSingleObject(start, INFINITE);
          for (int number = 0; number < kRecords; ++number) {
            auto file = AppendOnlyFile::open(utf8_of(path));
            // A failed open counts once, like a failed append, and the loop goes on with the next
            // number.
            if (!file || !file->append(vanu_test::append_record(writer, number))) ++failed_appends;
          }
        });
    wait_for_writer.push_back([thread] { thread->join(); });
  }
  return wait_for_writer;
}

// All writers append while a third process holds the file open for reading,
// one after another or all at once. Returns the file's content.
std::string append_alongside_a_reader(const fs::path& path, bool simultaneously) {
  // The file exists and is empty before the reader starts, so its size at the end is made up of
  // the writers' records alone.
  write_file(path, "");
  const NamedEvent holder_ready("holder-ready");
  const NamedEvent release_holder("holder-release");
  ChildProcess holder({L"hold", path.wstring(), holder_ready.name, release_holder.name});
  if (WaitForSingleObject(holder_ready.handle, kChildTimeoutMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the reader did not open the file";
    return {};
  }
  {
    // It turns away an opener that does not let others read.
    const RawHandle unshared(path, FILE_APPEND_DATA, FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_FALSE(unshared.opened());
    EXPECT_EQ(unshared.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }

  std::vector<std::unique_ptr<NamedEvent>> starts;
  for (std::size_t i = 0; i < (simultaneously ? 1 : kWriters.size()); ++i) {
    starts.push_back(std::make_unique<NamedEvent>("append-start-" + std::to_string(i)));
  }
  std::atomic<int> failed_appends{0};
  // With one event each index modulo 1 is 0, so all writers share it; with six, each index maps to
  // its own event.
  const auto wait_for_writer = start_writers(
      path,
      [&](std::size_t writer) -> const NamedEvent& { return *starts[writer % starts.size()]; },
      failed_appends);
  for (std::size_t i = 0; i < kWriters.size(); ++i) {
    // In the simultaneous case only the first pass sets an event, which releases all six writers.
    // Otherwise each writer is released and waited for before the next one's event is set.
    if (i < starts.size()) SetEvent(starts[i]->handle);
    if (!simultaneously) wait_for_writer[i]();
  }
  if (simultaneously) {
    for (const auto& wait : wait_for_writer) wait();
  }
  EXPECT_EQ(failed_appends, 0);

  // Read while the reader still holds the file; only then is the reader released, so the byte
  // count it prints can be compared with this size.
  const std::string content = read_file(path);
  SetEvent(release_holder.handle);
  const auto held = holder.wait();
  EXPECT_EQ(held.exit_status, 0u);
  EXPECT_EQ(held.standard_output, std::to_string(content.size())) << "the reader sees it all";
  return content;
}

TEST(AppendOnlyFile, WritersTakingTurnsBesideAReaderLoseNothing) {
  const TemporaryDirectory directory;
  expect_all_records(append_alongside_a_reader(directory.path() / "vanu_debug.log", false));
}

TEST(AppendOnlyFile, SimultaneousWritersBesideAReaderLoseNothing) {
  if (!appends_are_atomic()) GTEST_SKIP() << "Wine's appends can overwrite each other";
  const TemporaryDirectory directory;
  expect_all_records(append_alongside_a_reader(directory.path() / "vanu_debug.log", true));
}

}  // namespace
