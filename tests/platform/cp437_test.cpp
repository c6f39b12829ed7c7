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

// For a terminal whose character set lacks a glyph: the closest ASCII
// character, a printable one for every code.
TEST(Cp437, AsciiFallbacksComeClosest) {
  const std::pair<std::string, std::string> cases[] = {
      {cp437("ÄÖÜäöüßé"), "AOUaouse"}, {cp437("┌─┐│└┘╔═╗║"), "+-+|+++=+|"},
      {cp437("►◄▲▼"), "><^v"},         {cp437("░█■°±≥≤½"), "###o+><?"},
      {cp437("µπΣ·"), "upS."},         {"Text 09", "Text 09"},
  };
  for (const auto& [text, expected] : cases) {
    std::string got;
    for (char c : text) got += platform::Cp437AsciiFallback(static_cast<uint8_t>(c));
    EXPECT_EQ(got, expected) << platform::Utf8FromCp437(text);
  }
  for (int code = 0; code < 256; ++code) {
    char c = platform::Cp437AsciiFallback(static_cast<uint8_t>(code));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << code;
  }
}

TEST(Cp437, CharactersOutsideTheCodePageAreDropped) {
  bool ok = true;
  EXPECT_EQ(platform::Cp437FromUtf8("m³€x", &ok), "mx");
  EXPECT_FALSE(ok);
}

// Every way a sequence can be malformed, next to the valid forms at the
// edges of each length; the bytes after a bad one are decoded afresh.
TEST(Cp437, Utf8DecoderTakesOnlyShortestFormsOfScalarValues) {
  struct Case {
    const char* what;
    std::string bytes;
    platform::Utf8Form form;
    char32_t cp;  // when valid
  };
  using F = platform::Utf8Form;
  const Case cases[] = {
      {"ASCII", "/", F::Valid, U'/'},
      {"two bytes, lowest", "\xC2\x80", F::Valid, 0x80},
      {"two bytes, highest", "\xDF\xBF", F::Valid, 0x7FF},
      {"three bytes, lowest", "\xE0\xA0\x80", F::Valid, 0x800},
      {"last before the surrogates", "\xED\x9F\xBF", F::Valid, 0xD7FF},
      {"first after the surrogates", "\xEE\x80\x80", F::Valid, 0xE000},
      {"replacement character itself", "\xEF\xBF\xBD", F::Valid, 0xFFFD},
      {"four bytes, lowest", "\xF0\x90\x80\x80", F::Valid, 0x10000},
      {"highest code point", "\xF4\x8F\xBF\xBF", F::Valid, 0x10FFFF},
      {"overlong slash in two bytes", "\xC0\xAF", F::Invalid, 0},
      {"overlong C1 lead", "\xC1\xBF", F::Invalid, 0},
      {"overlong slash in three bytes", "\xE0\x80\xAF", F::Invalid, 0},
      {"overlong in three bytes, highest", "\xE0\x9F\xBF", F::Invalid, 0},
      {"overlong slash in four bytes", "\xF0\x80\x80\xAF", F::Invalid, 0},
      {"overlong in four bytes, highest", "\xF0\x8F\xBF\xBF", F::Invalid, 0},
      {"high surrogate", "\xED\xA0\x80", F::Invalid, 0},
      {"low surrogate", "\xED\xBF\xBF", F::Invalid, 0},
      {"just above U+10FFFF", "\xF4\x90\x80\x80", F::Invalid, 0},
      {"lead F5", "\xF5\x80\x80\x80", F::Invalid, 0},
      {"lead FF", "\xFF", F::Invalid, 0},
      {"continuation byte alone", "\x80", F::Invalid, 0},
      {"continuation byte BF alone", "\xBF", F::Invalid, 0},
      {"ASCII where a continuation belongs",
       "\xC3"
       "A",
       F::Invalid, 0},
      {"lead where a continuation belongs", "\xE2\x82\xC3\xA4", F::Invalid, 0},
      {"two-byte lead at the end", "\xC3", F::Truncated, 0},
      {"three-byte sequence cut after two", "\xE2\x82", F::Truncated, 0},
      {"four-byte sequence cut after three", "\xF0\x9F\x98", F::Truncated, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Utf8Step step = platform::ReadUtf8(c.bytes, 0);
    EXPECT_EQ(step.form, c.form);
    if (c.form == F::Valid) {
      EXPECT_EQ(step.cp, c.cp);
      EXPECT_EQ(step.length, c.bytes.size());
    } else {
      EXPECT_EQ(step.length, 1u);
    }
    std::size_t i = 0;
    char32_t cp = platform::DecodeUtf8(c.bytes, i);
    EXPECT_EQ(cp, c.form == F::Valid ? c.cp : platform::kInvalidUtf8);
    EXPECT_EQ(i, step.length);
  }
}

TEST(Cp437, ConversionTellsBadBytesFromMissingCharacters) {
  struct Case {
    std::string utf8;
    std::string cp437;
    bool ok, valid;
  };
  const Case cases[] = {
      {"a\xC0\xAF"
       "b",
       "ab", false, false},
      {"\xED\xA0\x80x", "x", false, false},
      {"M\xC3\xBCller", "M\x81ller", true, true},
      {"M\xFCller", "Mller", false, false},
      {"m\xC2\xB3", "m", false, true},
      {"\xE2\x82", "", false, false},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok, valid = !c.valid;
    EXPECT_EQ(platform::Cp437FromUtf8(c.utf8, &ok, &valid), c.cp437) << c.utf8;
    EXPECT_EQ(ok, c.ok) << c.utf8;
    EXPECT_EQ(valid, c.valid) << c.utf8;
  }
}

TEST(Cp437, FileNamesInMessagesComeFromUtf8WhereTheyCan) {
  struct Case {
    std::string message, shown;
  };
  const Case cases[] = {
      {"Datei:  /labor/m\xC3\xBCller/CHST.DBF  [GetDbfRecord]",
       "Datei:  /labor/m\x81ller/CHST.DBF  [GetDbfRecord]"},
      // The program's own words stay, a "/" among them or not.
      {cp437("Fehler beim Öffnen von /a/\xC3\x84ther.DBF [OpenDbf]"),
       cp437("Fehler beim Öffnen von /a/Äther.DBF [OpenDbf]")},
      {cp437("Korrektur/Ergänzung /x/y"), cp437("Korrektur/Ergänzung /x/y")},
      // No CP437 form, or not UTF-8: the bytes as they are.
      {"/daten/\xE6\x97\xA5/CHST.DBF fehlt", "/daten/\xE6\x97\xA5/CHST.DBF fehlt"},
      {"/daten/m\xFCller/CHST.DBF", "/daten/m\xFCller/CHST.DBF"},
      // Blanks and words without a "/" as they were.
      {"  m\xC3\xBCller  a/\xC3\xBC ", "  m\xC3\xBCller  a/\x81 "},
      // Control codes of a name escaped, the program's line breaks kept.
      {"Datei: /a/\x1B[2J\x1B]0;x\x07/CHST.DBF [USE]",
       "Datei: /a/\\x1B[2J\\x1B]0;x\\x07/CHST.DBF [USE]"},
      {"/a\tb/\xC2\x9B"
       "1m\r\nweiter",
       "/a\\x09b/\\u009B1m\r\nweiter"},
      // Not UTF-8: only its control codes escaped.
      {"/a\tb/\xC2\x9B"
       "1m/\xFF",
       "/a\\x09b/\xC2\x9B"
       "1m/\xFF"},
      {"/a/b \x1B[2J c/CHST.DBF", "/a/b \\x1B[2J c/CHST.DBF"},
      // A line break alone is a name's, not one of the program's.
      {"/a\nb/c d\re\n\rf\r\n", "/a\\x0Ab/c d\\x0De\n\rf\r\n"},
      {cp437("Datei /ü/\x1B fehlt\x07"), cp437("Datei /ü/\\x1B fehlt\\x07")},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::FileNamesInCp437(c.message), c.shown) << c.message;
}

}  // namespace
