// Picture templates and function letters: what PICTURE stores, the automatic
// templates, and what each template character and function does to typing.
#include "fixture.h"
#include "runtime/runtime.h"
#include "support/case_names.h"

namespace forms_test {
namespace {

using namespace forms;

struct DateTemplateCase {
  int dateFormat;
  bool century;
  const char* picture;
};

class DateTemplates : public FormsTest, public ::testing::WithParamInterface<DateTemplateCase> {};

TEST_P(DateTemplates, FollowDateFormatAndCentury) {
  runtime::state.lang.DateFormat = GetParam().dateFormat;
  runtime::state.lang.Century = GetParam().century;
  std::string date;
  SayGet(1, 1, "", &date, kDate);
  EXPECT_EQ(PictureText(*FieldAt(1)), GetParam().picture);
  PICTURE("99999999");  // a date keeps its template
  EXPECT_EQ(PictureText(*FieldAt(1)), GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, DateTemplates,
                         ::testing::Values(DateTemplateCase{0, false, "99/99/99"},
                                           DateTemplateCase{0, true, "99/99/9999"},
                                           DateTemplateCase{1, false, "99.99.99"},
                                           DateTemplateCase{1, true, "9999.99.99"},
                                           DateTemplateCase{2, false, "99/99/99"},
                                           DateTemplateCase{3, false, "99-99-99"},
                                           DateTemplateCase{3, true, "99-99-9999"},
                                           DateTemplateCase{4, false, "99.99.99"},
                                           DateTemplateCase{5, true, "99.99.9999"},
                                           DateTemplateCase{6, false, "99.99.99"}),
                         [](const auto& info) {
                           return "Format" + std::to_string(info.param.dateFormat) +
                                  (info.param.century ? "Century" : "");
                         });

TEST_F(FormsTest, TimeAndRealTemplates) {
  std::string t5, t8;
  alignas(8) uint8_t a[6] = {}, b[6] = {}, c[6] = {};
  SayGet(1, 1, "", &t5, kTime, 5);
  SayGet(1, 2, "", &t8, kTime, 0);
  SayGet(1, 3, "", a, kReal, 6, 2);
  SayGet(1, 4, "", b, kReal, 5, 0);
  runtime::state.lang.DecimalChar = '.';
  SayGet(1, 5, "", c, kReal, 7, 3);
  EXPECT_EQ(PictureText(*FieldAt(1)), "99:99");
  EXPECT_EQ(PictureText(*FieldAt(2)), "99:99:99");
  EXPECT_EQ(PictureText(*FieldAt(3)), "###,##");
  EXPECT_EQ(PictureText(*FieldAt(4)), "#####");
  EXPECT_EQ(PictureText(*FieldAt(5)), "###.###");
  EXPECT_TRUE(IsLiteralPos(*FieldAt(3), 4));
  EXPECT_FALSE(IsLiteralPos(*FieldAt(3), 3));
}

struct PictureCase {
  const char* text;
  uint8_t type;
  int width;
  uint8_t function;    // kNoFunction: none
  const char* stored;  // nullptr: no picture
  int length;          // of the input area
  bool required;
};

class PictureTexts : public FormsTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTexts, StoredAsTheFieldNeeds) {
  const PictureCase& c = GetParam();
  std::string text;
  alignas(8) uint8_t raw[8] = {};
  bool isText = c.type == kString || c.type == kTime;
  SayGet(10, 1, "ab", isText ? static_cast<void*>(&text) : raw, c.type, c.width, 0);
  PICTURE(c.text);
  const GetEntry& f = *FieldAt(1);
  EXPECT_EQ(f.Function, c.function);
  if (c.stored) {
    ASSERT_TRUE(HasPicture(f));
    EXPECT_EQ(PictureText(f), c.stored);
  } else {
    EXPECT_FALSE(HasPicture(f));
  }
  EXPECT_EQ(f.LastColumn - f.FieldColumn + 1, c.length);
  EXPECT_EQ(f.Required, c.required);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PictureTexts,
    ::testing::Values(PictureCase{"999-99-9", kString, 8, kNoFunction, "999-99-9", 8, false},
                      PictureCase{"99", kString, 8, kNoFunction, "99", 2, false},
                      PictureCase{"@!", kString, 5, '!', "!!!!!", 5, false},
                      PictureCase{"@! aaa", kString, 5, '!', "aaa", 3, false},
                      PictureCase{"@K 999", kString, 5, 'K', "999", 3, false},
                      PictureCase{"@k", kString, 5, 'k', nullptr, 5, false},
                      PictureCase{"@E", kString, 5, 'E', nullptr, 5, false},
                      PictureCase{"@R", kString, 4, 'R', nullptr, 4, true},
                      PictureCase{"@r XX", kString, 4, 'r', "XX", 2, true},
                      PictureCase{"@M ja;nein  ", kString, 4, 'M', "ja;nein;", 4, false},
                      PictureCase{"@9", kByte, 3, '9', "999", 3, false},
                      PictureCase{"@Z", kByte, 3, 'Z', nullptr, 3, false},
                      PictureCase{"@z", kReal, 6, 'Z', "######", 6, false},
                      PictureCase{"XX", kReal, 6, kNoFunction, "######", 6, false}),
    [](const auto& info) { return test_support::Numbered(info.index, info.param.text); });

TEST_F(FormsTest, TimeHoursFlag) {
  std::string t;
  SayGet(1, 1, "", &t, kTime, 5, 7);
  EXPECT_EQ(FieldAt(1)->Decimals, 0);
  PICTURE("h");
  EXPECT_EQ(FieldAt(1)->Decimals, 1);
  EXPECT_EQ(PictureText(*FieldAt(1)), "99:99");
}

TEST_F(FormsTest, PictureWithoutFieldDoesNothing) {
  PICTURE("999");
  EXPECT_EQ(FieldCount(), 0);
  std::string a = "x";
  SayGet(1, 1, "", &a, kString, 3);
  EXPECT_FALSE(HasPicture(*FieldAt(1)));
}

TEST_F(FormsTest, LiteralPositions) {
  std::string a;
  SayGet(1, 1, "", &a, kString, 8);
  PICTURE("-99-9X/");
  const GetEntry& f = *FieldAt(1);
  std::string literal;
  for (int p = 0; p <= 8; ++p) literal += IsLiteralPos(f, p) ? 'L' : '.';
  EXPECT_EQ(literal, ".L..L..L.");
  PICTURE("@M -;/");  // choices have no literals
  EXPECT_FALSE(IsLiteralPos(f, 1));
}

TEST_F(FormsTest, LiteralPositionsOfTheFieldBeingEdited) {
  static std::string seen;
  seen.clear();
  std::string a, b;
  SayGet(1, 1, "", &a, kString, 8);
  PICTURE("999-99-9");
  SetBeforeEdit([] {
    for (int p = 1; p <= 8; ++p) seen += IsLiteralPos(p) ? 'L' : '.';
  });
  SayGet(1, 2, "", &b, kString, 3);
  SetBeforeEdit([] { seen += IsLiteralPos(1) ? "L" : "-"; });
  EXPECT_FALSE(IsLiteralPos(4));  // no form is being edited
  platform::TypeKeys(kEnter + kEnter);
  ReadGets();
  EXPECT_EQ(seen, "...L..L.-");
}

class Typing : public FormsTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Typing, TemplateShapesTheText) {
  ExpectEdit(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Templates, Typing,
    ::testing::Values(
        EditCase{"digits skip the dashes", "", 8, "999-99-9", "123456", "123-45-6", 0},
        EditCase{"a letter in a digit", "", 8, "999-99-9", "12a3456", "123-45-6", 1},
        EditCase{"leading literal", "", 5, "-99-9", "123", "-12-3", 0},
        EditCase{"blank over a digit", "", 5, "99-99", "12 3", "12- 3", 0},
        EditCase{"upper function", "", 5, "@!", "abc" + kEnter, "ABC  ", 0},
        EditCase{"upper function over a template", "", 5, "@! aaaaa", "xy" + kEnter, "XY   ", 0},
        EditCase{"K clears on a character", "hello", 5, "@K", "x" + kEnter, "x    ", 0},
        EditCase{"K keeps after a cursor key", "hello", 5, "@K", ExtKey(scan::Right) + "x" + kEnter,
                 "hxllo", 0},
        EditCase{"K keeps literals", "12-34", 5, "@K 99-99", "5" + kEnter, "5 -  ", 0},
        EditCase{"A letters upper-cased", "", 3, "AAA", "a1b" + kEnter, "AB ", 1},
        EditCase{"a letters as typed", "", 3, "aaa", "aB" + kEnter, "aB ", 0},
        EditCase{"A takes umlauts", "", 2, "AA", cp437("äö"), cp437("ÄÖ"), 0},
        EditCase{"Y logical characters", "", 4, "YYYY", "jJnxN", "JJNN", 1},
        EditCase{"L logical letters", "", 3, "LLL", "fJq" + kEnter, "fJ ", 1},
        EditCase{"! upper-cases", "", 3, "!!!", cp437("äb1"), cp437("ÄB1"), 0},
        EditCase{"X any key", "", 3, "XxX", "a-b", "a-b", 0},
        EditCase{"repeated function letter", "", 3, "@9", "a12" + kEnter, "12 ", 1},
        EditCase{"E starts behind the text", "ab", 5, "@E", "c" + kEnter, "abc  ", 0},
        EditCase{"E on a full field", "abcde", 5, "@E", "x", "abcdx", 0},
        EditCase{"E on a blank field", "", 5, "@E", "x" + kEnter, "x    ", 0},
        EditCase{"E starts behind a literal", "12-  ", 5, "@E 99-99", "7" + kEnter, "12-7 ", 0},
        EditCase{"choices: Space", "ja", 4, "@M ja;nein", " " + kEnter, "nein", 0},
        EditCase{"choices: round", "ja", 4, "@M ja;nein", "  " + kEnter, "ja  ", 0},
        EditCase{"choices: other keys ignored", "ja", 4, "@M ja;nein", "x\b" + kEnter, "ja  ", 0},
        EditCase{"choices: unknown text", "vielleicht", 10, "@M ja;nein", " " + kEnter,
                 "ja        ", 0}),
    test_support::NamedBy<&EditCase::name>());

struct LogicalCase {
  char key;
  bool initial;
  bool stored;
  int bells;
};

class LogicalLetters : public FormsTest, public ::testing::WithParamInterface<LogicalCase> {};

TEST_P(LogicalLetters, GermanLetters) {
  const LogicalCase& c = GetParam();
  bool value = c.initial;
  SayGet(1, 1, "Exakt ", &value, kLogical, 5);
  platform::TypeKeys(std::string(1, c.key) + kEnter);
  ReadGets();
  EXPECT_EQ(value, c.stored) << c.key;
  EXPECT_EQ(Bells(), c.bells) << c.key;
  EXPECT_EQ(CharAt(7, 1), value ? 'J' : 'N');
}

INSTANTIATE_TEST_SUITE_P(
    Language5, LogicalLetters,
    ::testing::Values(LogicalCase{'j', false, true, 0}, LogicalCase{'J', false, true, 0},
                      LogicalCase{'r', false, true, 0}, LogicalCase{'R', false, true, 0},
                      LogicalCase{'n', true, false, 0}, LogicalCase{'N', true, false, 0},
                      LogicalCase{'f', true, false, 0}, LogicalCase{'F', true, false, 0},
                      LogicalCase{'x', true, true, 1}, LogicalCase{' ', false, false, 1}),
    [](const auto& info) {
      return test_support::Numbered(info.index, std::string(1, info.param.key));
    });

}  // namespace
}  // namespace forms_test
