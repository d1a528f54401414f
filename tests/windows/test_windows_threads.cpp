/*
 * Checks that threads started through the shell helpers get the stack size and name asked for, and
 * that an exception escaping one ends the process. The facts are gathered on the new thread itself
 * and handed back to the test: through a captured variable where the starting call waits, through
 * a promise where the worker is detached. The fatal cases run in a child process, because they
 * would end the test program too.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <future>
#include <optional>
#include <string>

#include "child_process.h"
#include "shell/os/threads.h"

namespace {

using shell::kWorkerStackBytes;
using shell::run_on_thread_with_stack;
using shell::spawn_detached;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kContextStackBytes = 8 * kMiB;

struct ThreadFacts {
  DWORD id = 0;
  std::size_t reserved_stack = 0;  // address space set aside for the stack
  std::optional<std::wstring> name;
};

using GetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE, PWSTR*);

GetThreadDescriptionCall find_get_thread_description() {
  // Looked up at run time because older Windows versions do not export this function; a direct
  // import would keep the test program from starting there.
  const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription");
  return reinterpret_cast<GetThreadDescriptionCall>(reinterpret_cast<void (*)()>(address));
}

std::optional<std::wstring> current_thread_name() {
  const auto get_description = find_get_thread_description();
  if (get_description == nullptr) return std::nullopt;
  PWSTR description = nullptr;
  if (FAILED(get_description(GetCurrentThread(), &description))) return std::nullopt;
  std::wstring name(description);
  // The system allocates the description and the caller must free it, so it is copied into the
  // string first.
  LocalFree(description);
  return name;
}

// Facts about the calling thread, gathered on it.
ThreadFacts current_thread_facts() {
  ThreadFacts facts;
  facts.id = GetCurrentThreadId();
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  // The limits span the whole reserved range and not just the pages committed so far, so this
  // compares directly with the size requested.
  facts.reserved_stack = high - low;
  facts.name = current_thread_name();
  return facts;
}

TEST(Threads, StartUpThreadHasItsStackAndIsWaitedFor) {
  std::optional<ThreadFacts> facts;
  // The task writes to a local of this test, which works only because the call returns after the
  // task has finished.
  ASSERT_TRUE(run_on_thread_with_stack(kContextStackBytes, "vanu start-up",
                                       [&] { facts = current_thread_facts(); }));
  ASSERT_TRUE(facts) << "the task had not run when the call returned";
  EXPECT_NE(facts->id, GetCurrentThreadId());
  EXPECT_EQ(facts->reserved_stack, kContextStackBytes);
}

TEST(Threads, StartUpThreadCarriesItsName) {
  if (find_get_thread_description() == nullptr) GTEST_SKIP() << "this system has no thread names";
  const std::pair<const char*, std::wstring> cases[] = {
      {"vanu start-up", L"vanu start-up"},
      {"\xE7\x93\xA6\xE5\x8A\xAA", L"\u74e6\u52aa"},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    std::optional<std::wstring> seen;
    ASSERT_TRUE(
        run_on_thread_with_stack(kContextStackBytes, name, [&] { seen = current_thread_name(); }));
    EXPECT_EQ(seen, expected);
  }
}

TEST(Threads, StackTooLargeToAskForIsRefused) {
  bool ran = false;
  // 4 GiB plus 8 MiB: cut to 32 bits this would be a plausible 8 MiB, and the thread would start.
  // The size_t operand keeps the product from overflowing int.
  EXPECT_FALSE(run_on_thread_with_stack(std::size_t{4096} * 1024 * 1024 + kContextStackBytes,
                                        "vanu start-up", [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(Threads, DetachedWorkerRunsWithItsStack) {
  // This test program's threads get 1 MiB unless they ask for more.
  ASSERT_EQ(current_thread_facts().reserved_stack, 1 * kMiB);
  std::promise<ThreadFacts> result;
  auto facts_future = result.get_future();
  ASSERT_TRUE(spawn_detached([&result] { result.set_value(current_thread_facts()); }));
  // A detached worker cannot be joined, so the limit turns one that never reports into a failure
  // instead of a hang.
  ASSERT_EQ(facts_future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const ThreadFacts facts = facts_future.get();
  EXPECT_NE(facts.id, GetCurrentThreadId());
  EXPECT_EQ(facts.reserved_stack, kWorkerStackBytes);
}

TEST(Threads, ExceptionEscapingAThreadIsFatal) {
  const std::pair<const wchar_t*, std::string> cases[] = {
      {L"throw-in-worker", "unexpected error in worker thread: broken task\n"},
      {L"throw-in-start-up-thread", "unexpected error in start-up thread: broken task\n"},
  };
  for (const auto& [mode, expected_error] : cases) {
    SCOPED_TRACE(expected_error);
    const auto outcome = vanu_test::run_helper({mode, L"broken task"});
    // The status alone proves little, since the helper also returns 1 when the thread cannot be
    // started or the start-up call returns. The exact error text shows that the exception was what
    // ended it.
    EXPECT_NE(outcome.exit_status, 0u);
    EXPECT_EQ(outcome.standard_error, expected_error);
  }
}

}  // namespace
