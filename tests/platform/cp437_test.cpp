#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, LiteralsConvertAndRoundTrip) {
  struct Case {
    std::string bytes;
    std::string expected;
    const char* utf8;
  };
  const Case cases[] = {
      {cp437("Schlüssel"), "Schl\x81ssel", "Schlüssel"},
      {cp437("ÄÖÜäöüß"), "\x8E\x99\x9A\x84\x94\x81\xE1", "ÄÖÜäöüß"},
      {cp437("┌─┐│└┘"), "\xDA\xC4\xBF\xB3\xC0\xD9", "┌─┐│└┘"},
      {cp437("a\r\nb"), "a\r\nb", "a\r\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.bytes, c.expected) << c.utf8;
    EXPECT_EQ(platform::Utf8FromCp437(c.bytes), c.utf8);
    bool ok = false;
    EXPECT_EQ(platform::Cp437FromUtf8(c.utf8, &ok), c.expected);
    EXPECT_TRUE(ok);
  }
}

TEST(Cp437, ScreenGlyphsOfControlCodes) {
  std::string arrows = cp437("►▼◄▲");
  EXPECT_EQ(arrows, "\x10\x1F\x11\x1E");
  EXPECT_EQ(platform::CellGlyph(0x10), U'►');
  EXPECT_EQ(platform::CellGlyph(0x1E), U'▲');
  EXPECT_EQ(platform::CellGlyph(0x00), U' ');
}

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  for (int code = 0x80; code < 256; ++code) {
    std::string one(1, static_cast<char>(code));
    EXPECT_EQ(platform::Cp437FromUtf8(platform::Utf8FromCp437(one)), one) << code;
  }
}

TEST(Cp437, CharactersOutsideTheCodePageAreDropped) {
  bool ok = true;
  EXPECT_EQ(platform::Cp437FromUtf8("m³€x", &ok), "mx");
  EXPECT_FALSE(ok);
}

}  // namespace
