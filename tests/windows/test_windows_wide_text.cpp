/*
 * Checks the conversions between UTF-8 and UTF-16: valid text must come through exactly in both
 * directions, and malformed text must give no value at all. Each test walks a table of labelled
 * cases, and the label names the failing row.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/os/windows/wide_text.h"

namespace {

using shell::windows::to_utf8;
using shell::windows::to_wide;
using namespace std::string_literals;

struct TextPair {
  const char* label;
  // Both texts carry their own length, so the row with an inner zero keeps all 3 units; built from
  // a plain literal it would end after the first.
  std::string utf8;
  std::wstring utf16;
};

TEST(WideText, ConvertsValidTextBothWaysUnchanged) {
  const TextPair cases[] = {
      {"empty", "", L""},
      {"ASCII", "vanu_debug.log", L"vanu_debug.log"},
      {"Chinese", "C:\\用户\\瓦努", L"C:\\\u7528\u6237\\\u74e6\u52aa"},
      {"outside the basic plane", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
      {"highest code point", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
      {"inner zero byte", "a\0b"s, L"a\0b"s},
  };
  for (const auto& pair : cases) {
    SCOPED_TRACE(pair.label);
    EXPECT_EQ(to_wide(pair.utf8), pair.utf16);
    EXPECT_EQ(to_utf8(pair.utf16), pair.utf8);
  }
}

TEST(WideText, RefusesMalformedUtf8InsteadOfReplacingIt) {
  const std::pair<const char*, std::string> cases[] = {
      {"byte that never occurs", "a\xFF"},
      {"lone continuation byte", "\x80"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong three-byte form", "\xE0\x80\xAF"},
      {"encoded high surrogate", "\xED\xA0\x80"},
      {"encoded low surrogate", "x\xED\xBF\xBF"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"sequence cut short at the end", "ok\xE4\xB8"},
      {"sequence cut short by ASCII", "\xE4\xB8z"},
  };
  for (const auto& [label, utf8] : cases) {
    SCOPED_TRACE(label);
    // No value is distinct from an empty string, which is the correct result for empty input.
    EXPECT_EQ(to_wide(utf8), std::nullopt);
  }
}

TEST(WideText, RefusesUnpairedSurrogatesInsteadOfReplacingThem) {
  // A high surrogate counts only with a low one directly after it, so the last row fails although
  // it holds one of each.
  const std::pair<const char*, std::wstring> cases[] = {
      {"lone high surrogate", L"\xD800"},
      {"high surrogate before a letter", L"C:\\x\xD800y"},
      {"high surrogate at the end", L"abc\xDBFF"},
      {"lone low surrogate", L"a\xDC00"},
      {"low before high", L"\xDE00\xD83D"},
  };
  for (const auto& [label, utf16] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(to_utf8(utf16), std::nullopt);
  }
}

}  // namespace
