/*
 * Runs a helper child and checks what its fatal command leaves on the output streams and in the
 * exit status.
 */
#include <gtest/gtest.h>

#include "child_process.h"

namespace {

using vanu_test::run_helper;

TEST(Fatal, WritesOneLineAndEndsAtOnceWithAFailingStatus) {
  // The same child leaving normally runs its destructors and exit handlers.
  const auto normal = run_helper({L"return"});
  ASSERT_EQ(normal.exit_status, 0u);
  ASSERT_EQ(normal.standard_error, "unwound\nexit handler ran\n");

  const auto ended = run_helper({L"fatal", L"x y"});
  // An exact match, so the two lines of the normal run must be absent: neither destructors nor
  // exit handlers ran.
  EXPECT_EQ(ended.standard_error, "x y\n");
  EXPECT_EQ(ended.standard_output, "");
  EXPECT_EQ(ended.exit_status, 3u);
}

TEST(Fatal, PassesTheMessageBytesThrough) {
  const auto ended = run_helper({L"fatal", L"\u74e6\u52aa: \"quoted\" \\ path"});
  EXPECT_EQ(ended.standard_error, "瓦努: \"quoted\" \\ path\n");
  EXPECT_NE(ended.exit_status, 0u);
}

}  // namespace
