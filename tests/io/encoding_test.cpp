#include "io/encoding.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(IsValidUtf8, TellsWellFormedFromMalformed) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ASCII\r\n", true},
      {std::string("nul\0inside", 10), true},
      {"\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", true},  // 2, 3 and 4 bytes
      {"\xF4\x8F\xBF\xBF", true},                                 // U+10FFFF
      {"lat\xE9.ato", false},                                     // Latin-1 e acute
      {"\xCF\xF0\xE8", false},                                    // Windows-1251 letters
      {"\x80", false},                                            // stray continuation
      {"\xC3", false},                                            // cut short
      {"\xE2\x80", false},                                        // cut short
      {"\xC0\xAF", false},                                        // overlong '/'
      {"\xE0\x80\xAF", false},                                    // overlong '/'
      {"\xED\xA0\x80", false},                                    // a surrogate
      {"\xF4\x90\x80\x80", false},                                // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},                            // five bytes
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(IsValidUtf8(bytes), valid) << bytes;
}

TEST(Windows1251, ReadsCyrillicAndWritesItBack) {
  // "Привет, ёж №1 — «да»" as the older tools write it.
  const std::string bytes = "\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xE6 \xB9\x31 \x97 \xAB\xE4\xE0\xBB";
  const std::string text =
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD1\x91\xD0\xB6 \xE2\x84\x96\x31 "
      "\xE2\x80\x94 \xC2\xAB\xD0\xB4\xD0\xB0\xC2\xBB";
  EXPECT_EQ(DecodeWindows1251(bytes), text);
  EXPECT_EQ(EncodeWindows1251(text), bytes);
}

TEST(Windows1251, EveryByteHasACharacterOfItsOwn) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = DecodeWindows1251(all);
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(EncodeWindows1251(text), all);           // so no two bytes read alike
  EXPECT_EQ(DecodeWindows1251("\x98"), "\xC2\x98");  // the undefined byte: U+0098
  EXPECT_EQ(DecodeWindows1251("\xA0"), "\xC2\xA0");  // no-break space
}

TEST(Windows1251, CharactersOutsideTheCodePageAreRefused) {
  const char* cases[] = {"\xC5\x82",          // Polish l with stroke
                         "\xC3\xA9",          // e acute
                         "\xF0\x9F\x98\x80",  // an emoji
                         "\xD0\x9F\xFF"};     // no UTF-8
  for (const char* text : cases) EXPECT_EQ(EncodeWindows1251(text), std::nullopt) << text;
}

}  // namespace
}  // namespace orv
