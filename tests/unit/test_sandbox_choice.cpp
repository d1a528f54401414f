/*
 * Pins down how a sandbox choice is made from three inputs: the value that gives leave, the
 * engine's own switch and the failure of a trial start. One table covers the test for leave alone.
 * A second runs whole sets of facts through the choice and checks sandbox state, notice and
 * refusal together. The last test reads the refusal's error and dialog text in full.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/sandbox/sandbox_choice.h"

namespace shell {
namespace {

constexpr char kFailure[] = "/usr/bin/bwrap failed: No permissions to create new namespace";
constexpr char kSwitch[] = "ENGINE_SANDBOX_OFF";

// The match is on the whole string: "11" and " 1" fail, so neither a prefix match nor trimming
// would pass. A null pointer stands for an unset variable and gives no leave.
TEST(SandboxChoice, OnlyTheValueOneGivesLeave) {
  const struct {
    const char* value;
    bool allowed;
  } cases[] = {{nullptr, false}, {"", false},   {"0", false},  {"yes", false},
               {"true", false},  {"11", false}, {" 1", false}, {"1", true}};
  for (const auto& test : cases) {
    EXPECT_EQ(unsandboxed_allowed(test.value), test.allowed)
        << (test.value ? test.value : "(unset)");
  }
}

// Off alone does not mean the program may run, because the refused rows expect Off as well; the
// refusal tells them apart. When the switch and a trial failure are both present, the notice names
// the switch and leaves the failure out.
TEST(SandboxChoice, WhatTheShellDoesForWhatItFound) {
  const struct {
    const char* name;
    // Members a row does not name keep their defaults, and all defaults together must come out as
    // On with no notice.
    SandboxFacts facts;
    EngineSandbox sandbox;
    std::string notice;
    bool refused;
  } cases[] = {
      {"the sandbox starts", {}, EngineSandbox::On, "", false},
      {"the sandbox starts, leave given", {.allow_value = "1"}, EngineSandbox::On, "", false},
      {"it fails, no leave",
       {.trial_failure = kFailure},
       EngineSandbox::Off,
       std::string("sandbox ERR: the engine's sandbox cannot start: ") + kFailure +
           "; set VANU_ALLOW_UNSANDBOXED=1 to run without it",
       true},
      {"it fails, another value than 1",
       {.allow_value = "yes", .trial_failure = kFailure},
       EngineSandbox::Off,
       std::string("sandbox ERR: the engine's sandbox cannot start: ") + kFailure +
           "; set VANU_ALLOW_UNSANDBOXED=1 to run without it",
       true},
      {"it fails, leave given",
       {.allow_value = "1", .trial_failure = kFailure},
       EngineSandbox::Off,
       std::string("sandbox OFF: the engine's sandbox cannot start: ") + kFailure +
           "; running without it, as VANU_ALLOW_UNSANDBOXED=1 asks",
       false},
      {"the engine's own switch, the sandbox would start",
       {.allow_value = "1", .engine_switch = kSwitch},
       EngineSandbox::Off,
       std::string("sandbox OFF: ") + kSwitch +
           " turns the engine's sandbox off, as VANU_ALLOW_UNSANDBOXED=1 allows",
       false},
      {"the engine's own switch, the sandbox would fail",
       {.allow_value = "1", .engine_switch = kSwitch, .trial_failure = kFailure},
       EngineSandbox::Off,
       std::string("sandbox OFF: ") + kSwitch +
           " turns the engine's sandbox off, as VANU_ALLOW_UNSANDBOXED=1 allows",
       false},
  };
  for (const auto& test : cases) {
    const SandboxChoice choice = choose_engine_sandbox(test.facts, "瓦努");
    EXPECT_EQ(choice.sandbox, test.sandbox) << test.name;
    EXPECT_EQ(choice.notice, test.notice) << test.name;
    EXPECT_EQ(choice.refusal.has_value(), test.refused) << test.name;
  }
}

TEST(SandboxChoice, ARefusalSaysWhyAndHowToRunAnyway) {
  const SandboxChoice choice = choose_engine_sandbox({.trial_failure = kFailure}, "瓦努");
  // Stops the test here if there is no refusal, since the lines below dereference it.
  ASSERT_TRUE(choice.refusal);
  // The error carries neither the "sandbox ERR: " prefix nor the advice about the variable, both
  // of which belong to the notice.
  EXPECT_EQ(choice.refusal->error, std::string("the engine's sandbox cannot start: ") + kFailure);
  const MessageDialog& dialog = choice.refusal->dialog;
  EXPECT_EQ(dialog.title, "Error");
  EXPECT_EQ(dialog.kind, MessageDialog::Kind::Error);
  EXPECT_EQ(dialog.buttons, MessageDialog::Buttons::Ok);
  EXPECT_EQ(dialog.message, std::string("瓦努无法启动网页引擎的沙盒，因此不会打开。\n\n") +
                                kFailure +
                                "\n\n此系统可能不允许普通用户创建命名空间（某些容器和加固的内核）。"
                                "如确实要在没有沙盒的情况下运行（网页进程将能读取您的所有文件），"
                                "请设置环境变量 VANU_ALLOW_UNSANDBOXED=1 后再启动。");
}

}  // namespace
}  // namespace shell
