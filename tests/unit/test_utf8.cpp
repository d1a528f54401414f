#include <gtest/gtest.h>

#include <string>

#include "shell/formats/utf8.h"

namespace shell {
namespace {

// Each maximal ill-formed subsequence is one replacement character, as the
// Encoding Standard's decoder (and so the engine) reads it.
TEST(Utf8, IllFormedSequencesBecomeOneReplacementEach) {
  const std::string r(kReplacementCharacter);
  struct Case {
    std::string bytes;
    std::string decoded;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xE7\x93\xA6\xE5\x8A\xAA", "\xE7\x93\xA6\xE5\x8A\xAA"},  // 瓦努
      {"\xF0\x9F\x8E\xAC", "\xF0\x9F\x8E\xAC"},                  // U+1F3AC
      {"a\x80z", "a" + r + "z"},                                 // a lone continuation
      {"\xC0\xAF", r + r},                                       // overlong: no valid lead
      {"\xE0\x80\xAF", r + r + r},                               // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},                               // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                       // above U+10FFFF
      {"\xE7\x93", r},                                           // cut short at the end
      {"\xE7\x93z", r + "z"},                                    // cut short before ASCII
      {"\xF0\x9F\x8E", r},
      {"\xFF\xFE", r + r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_invalid_utf8(c.bytes), c.decoded) << testing::PrintToString(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.decoded) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(is_valid_utf8(c.decoded));
  }
}

TEST(Utf8, StepsGiveCodePointsAndLengths) {
  const auto two = decode_utf8_step("\xC3\xA9!");
  EXPECT_EQ(two.code, U'\u00E9');
  EXPECT_EQ(two.length, 2u);
  EXPECT_TRUE(two.well_formed);
  const auto four = decode_utf8_step("\xF0\x9F\x8E\xAC");
  EXPECT_EQ(four.code, U'\U0001F3AC');
  EXPECT_EQ(four.length, 4u);
  const auto cut = decode_utf8_step("\xF0\x9F\x8E!");
  EXPECT_FALSE(cut.well_formed);
  EXPECT_EQ(cut.code, U'\uFFFD');
  EXPECT_EQ(cut.length, 3u);
}

}  // namespace
}  // namespace shell
