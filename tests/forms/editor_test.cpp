// The field editor: how a form is left and with which exit code, the editing
// keys, real and numeric input, storing by type, BeforeEdit procedures and
// the screen during and after editing.
#include <vector>

#include "fixture.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "support/case_names.h"

namespace forms_test {
namespace {

using namespace forms;

struct ExitCase {
  const char* name;
  std::string keys;
  bool escapeOn;
  int exitCode;
  std::string first;
  std::string second;
};

class ExitCodes : public FormsTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodes, EachWayOfLeaving) {
  const ExitCase& c = GetParam();
  std::string a = "abc", b = "def";
  if (c.escapeOn) SetEscapeOn();
  SayGet(1, 1, "", &a, kString, 3);
  SayGet(1, 2, "", &b, kString, 3);
  platform::TypeKeys(c.keys);
  ReadGets();
  EXPECT_EQ(state.ReadExitCode, c.exitCode) << c.name;
  EXPECT_EQ(a, c.first) << c.name;
  EXPECT_EQ(b, c.second) << c.name;
  EXPECT_EQ(FieldCount(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ExitCodes,
    ::testing::Values(
        ExitCase{"Enter twice", kEnter + kEnter, false, 0, "abc", "def"},
        ExitCase{"typing through", "xyzuvw", false, 0, "xyz", "uvw"},
        ExitCase{"Ctrl-W", "x" + Ctrl('W'), false, 0, "xbc", "def"},
        ExitCase{"Ctrl-End", "x" + ExtKey(scan::CtrlEnd), false, 0, "xbc", "def"},
        ExitCase{"Tab twice", "\t\t", false, 0, "abc", "def"},
        ExitCase{"Down twice", ExtKey(scan::Down) + ExtKey(scan::Down), false, 0, "abc", "def"},
        ExitCase{"Ctrl-J twice", "\n\n", false, 0, "abc", "def"},
        ExitCase{"Right past the end",
                 ExtKey(scan::Right) + ExtKey(scan::Right) + ExtKey(scan::Right) + "q" + Ctrl('W'),
                 false, 0, "abc", "qef"},
        ExitCase{"Ctrl-Q", kEnter + "q" + Ctrl('Q'), false, 1, "abc", "qef"},
        ExitCase{"back, then Ctrl-Q", kEnter + ExtKey(scan::Up) + "z" + Ctrl('Q'), false, 1, "zbc",
                 "def"},
        ExitCase{"Esc with EscapeOn", "x" + kEsc, true, 2, "xbc", "def"},
        ExitCase{"Esc ignored", kEsc + "x" + kEnter + kEnter, false, 0, "xbc", "def"},
        ExitCase{"PgUp", kEnter + "y" + ExtKey(scan::PgUp), false, 254, "abc", "yef"},
        ExitCase{"PgDn", "y" + ExtKey(scan::PgDn), false, 255, "ybc", "def"},
        ExitCase{"Up in the first field", "y" + ExtKey(scan::Up), false, 254, "ybc", "def"},
        ExitCase{"Shift-Tab in the first field", ExtKey(scan::ShiftTab), false, 254, "abc", "def"},
        ExitCase{"Ctrl-E in the first field", Ctrl('E'), false, 254, "abc", "def"},
        ExitCase{"Left at the first position", ExtKey(scan::Left), false, 254, "abc", "def"},
        ExitCase{"Ctrl-S at the first position", Ctrl('S'), false, 254, "abc", "def"},
        ExitCase{"Left back into the first field", kEnter + ExtKey(scan::Left) + "k" + Ctrl('W'),
                 false, 0, "kbc", "def"},
        ExitCase{"Backspace at the first position stays", "\b" + Ctrl('W'), false, 0, "abc", "def"},
        ExitCase{"Ctrl-C to the last field", Ctrl('C') + "l" + Ctrl('W'), false, 0, "abc", "lef"},
        ExitCase{"Ctrl-R to the first field", kEnter + Ctrl('R') + "f" + Ctrl('W'), false, 0, "fbc",
                 "def"}),
    test_support::NamedBy<&ExitCase::name>());

struct OneFieldCase {
  const char* name;
  std::string key;
};

class OneFieldForm : public FormsTest, public ::testing::WithParamInterface<OneFieldCase> {};

TEST_P(OneFieldForm, EndsTheForm) {
  EXPECT_EQ(EditText("abc", 3, nullptr, "z" + GetParam().key), "zbc") << GetParam().name;
  EXPECT_EQ(state.ReadExitCode, 0) << GetParam().name;
  EXPECT_TRUE(platform::KeyQueueEmpty()) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Keys, OneFieldForm,
                         ::testing::Values(OneFieldCase{"Ctrl-C", Ctrl('C')},
                                           OneFieldCase{"Ctrl-R", Ctrl('R')},
                                           OneFieldCase{"Down", ExtKey(scan::Down)},
                                           OneFieldCase{"Enter", kEnter}),
                         test_support::NamedBy<&OneFieldCase::name>());

TEST_F(FormsTest, ConfirmDecidesWhetherTypingLeavesTheField) {
  std::string a = "", b = "xy";
  SayGet(1, 1, "", &a, kString, 6);
  SayGet(1, 2, "", &b, kString, 2);
  platform::TypeKeys("abcdefg" + kEnter);
  ReadGets();
  EXPECT_EQ(a, "abcdef");
  EXPECT_EQ(b, "gy");
  EXPECT_EQ(Bells(), 0);

  a = "";
  b = "xy";
  state.Confirm = true;
  SayGet(1, 1, "", &a, kString, 6);
  SayGet(1, 2, "", &b, kString, 2);
  platform::TypeKeys("abcdefg" + kEnter + kEnter);
  ReadGets();
  EXPECT_EQ(a, "abcdeg");
  EXPECT_EQ(b, "xy");
  EXPECT_EQ(Bells(), 2);
  SetConfirmOff();
  EXPECT_FALSE(state.Confirm);
}

// None of these keys rings the bell.
class EditingKeys : public FormsTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditingKeys, ChangeTheText) {
  ExpectEdit(GetParam());
}

const std::string kRight = ExtKey(scan::Right);
const std::string kIns = ExtKey(scan::Ins);
const std::string kDel = ExtKey(scan::Del);

INSTANTIATE_TEST_SUITE_P(
    Keys, EditingKeys,
    ::testing::Values(
        EditCase{"overwrite", "abcdef", 6, nullptr, "XY" + kEnter, "XYcdef"},
        EditCase{"insert pushes the last out", "abcdef", 6, nullptr, kIns + "X" + kEnter, "Xabcde"},
        EditCase{"Ctrl-V inserts too", "abcdef", 6, nullptr, Ctrl('V') + "XY" + kEnter, "XYabcd"},
        EditCase{"insert within a run", "12-34", 5, "99-99", kIns + "9" + kEnter, "91-34"},
        EditCase{"insert in the second run", "12-34", 5, "99-99",
                 kRight + kRight + kIns + "9" + kEnter, "12-93"},
        EditCase{"Del", "abcdef", 6, nullptr, kDel + kEnter, "bcdef "},
        EditCase{"Ctrl-G within a run", "12-34", 5, "99-99", Ctrl('G') + kEnter, "2 -34"},
        EditCase{"Backspace", "abcdef", 6, nullptr, kRight + kRight + "\b" + kEnter, "acdef "},
        EditCase{"Backspace over a literal", "12-34", 5, "99-99", kRight + kRight + "\b" + kEnter,
                 "1 -34"},
        EditCase{"Ctrl-Y", "abcdef", 6, nullptr, kRight + kRight + Ctrl('Y') + kEnter, "ab    "},
        EditCase{"Ctrl-Y keeps literals", "12-34", 5, "99-99", kRight + Ctrl('Y') + kEnter,
                 "1 -  "},
        EditCase{"Ctrl-T on a word", "foo bar", 7, nullptr, Ctrl('T') + kEnter, " bar   "},
        EditCase{"Ctrl-T on blanks", "foo   bar", 9, nullptr,
                 kRight + kRight + kRight + Ctrl('T') + kEnter, "foobar   "},
        EditCase{"Ctrl-T on trailing blanks", "ab    ", 6, nullptr,
                 kRight + kRight + Ctrl('T') + "c" + kEnter, "abc   "},
        EditCase{"Ctrl-U undoes", "abc", 3, nullptr, "zz" + Ctrl('U') + kEnter, "abc"},
        EditCase{"Ctrl-U goes back to the start", "abc", 3, nullptr,
                 kRight + "z" + Ctrl('U') + "y" + kEnter, "ybc"},
        EditCase{"End", "ab", 6, nullptr, ExtKey(scan::End) + "c" + kEnter, "abc   "},
        EditCase{"End on a full field", "abcdef", 6, nullptr, ExtKey(scan::End) + "X", "abcdeX"},
        EditCase{"End goes behind a literal", "12-  ", 5, "99-99", ExtKey(scan::End) + "7" + kEnter,
                 "12-7 "},
        EditCase{"End stops left of a literal", "12-34-", 6, "99-99-", ExtKey(scan::End) + "7",
                 "12-37-"},
        EditCase{"End on a blank field with literals", "", 5, "-99-9", ExtKey(scan::End) + "7",
                 "-  -7"},
        EditCase{"Home", "abc", 3, nullptr, kRight + kRight + ExtKey(scan::Home) + "z" + kEnter,
                 "zbc"},
        EditCase{"Ctrl-K", "abc", 3, nullptr, kRight + kRight + Ctrl('K') + "z" + kEnter, "zbc"},
        EditCase{"Ctrl-F next word", "one two three", 13, nullptr, Ctrl('F') + "X" + kEnter,
                 "one Xwo three"},
        EditCase{"Ctrl-F twice", "one two three", 13, nullptr, Ctrl('F') + Ctrl('F') + "X" + kEnter,
                 "one two Xhree"},
        EditCase{"Ctrl-F after the last word", "one two three", 13, nullptr,
                 Ctrl('F') + Ctrl('F') + Ctrl('F') + "X", "one two threX"},
        EditCase{"Ctrl-A previous word", "one two three", 13, nullptr,
                 Ctrl('F') + Ctrl('F') + Ctrl('A') + "X" + kEnter, "one Xwo three"},
        EditCase{"Ctrl-A start of the word", "one two three", 13, nullptr,
                 Ctrl('F') + Ctrl('F') + kRight + kRight + Ctrl('A') + "X" + kEnter,
                 "one two Xhree"},
        EditCase{"Ctrl-A at the first position", "one two", 7, nullptr, Ctrl('A') + "X" + kEnter,
                 "Xne two"},
        EditCase{"no word moves with a picture", "abc def", 7, "XXXXXXX", Ctrl('F') + "Z" + kEnter,
                 "Zbc def"},
        EditCase{"function key does nothing", "", 4, nullptr, "a" + ExtKey(scan::F1) + "b" + kEnter,
                 "ab  "},
        EditCase{"Ctrl-Right and Ctrl-Home do nothing", "", 4, nullptr,
                 "a" + ExtKey(scan::CtrlRight) + ExtKey(scan::CtrlHome) + "b" + kEnter, "ab  "},
        EditCase{"an unknown extended key is ignored", "", 4, nullptr,
                 "a" + ExtKey(0x30) + "b" + kEnter, "ab  "},
        EditCase{"a typed 240 is a character", "", 2, nullptr, "\xF0" + kEnter, "\xF0 "}),
    test_support::NamedBy<&EditCase::name>());

TEST_F(FormsTest, CursorShapeFollowsInsertMode) {
  std::string a = "abc";
  screen::SetCursorShape(platform::kCursorHidden);
  uint16_t overwrite = 0, insert = 0;
  SayGet(1, 1, "", &a, kString, 3);
  Later(kIns, [&] { overwrite = screen::GetCursorShape(); });
  Later("x" + kEnter, [&] { insert = screen::GetCursorShape(); });
  ReadGets();
  EXPECT_EQ(overwrite, screen::state.video.NormalCursor);
  EXPECT_EQ(insert, screen::state.video.InsertCursor);
  EXPECT_TRUE(screen::state.InsertMode);
  EXPECT_EQ(screen::GetCursorShape(), platform::kCursorHidden);  // given back
  EXPECT_EQ(a, "xab");
}

// The 6-byte real of the record buffers.
TEST(Real6, KnownBytes) {
  struct Case {
    double value;
    uint8_t bytes[6];
  } cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0}},         {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},  {0.5, {0x80, 0, 0, 0, 0, 0}},
      {2.5, {0x82, 0, 0, 0, 0, 0x20}},   {12.5, {0x84, 0, 0, 0, 0, 0x48}},
      {-12.5, {0x84, 0, 0, 0, 0, 0xC8}},
  };
  for (const Case& c : cases) {
    uint8_t bytes[6];
    forms::detail::StoreReal6(bytes, c.value);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), std::vector<uint8_t>(c.bytes, c.bytes + 6))
        << c.value;
    EXPECT_EQ(forms::detail::LoadReal6(c.bytes), c.value);
  }
  uint8_t bytes[6];
  forms::detail::StoreReal6(bytes, 0.1);
  EXPECT_NEAR(forms::detail::LoadReal6(bytes), 0.1, 1e-12);
  forms::detail::StoreReal6(bytes, 1e300);  // too large: the largest value
  EXPECT_EQ(bytes[0], 255);
  EXPECT_GT(forms::detail::LoadReal6(bytes), 1e38);
}

struct RealCase {
  const char* name;
  int width;
  int decimals;
  std::string keys;
  double stored;
};

class RealInput : public FormsTest, public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealInput, DecimalCharacterAndMinusSign) {
  const RealCase& c = GetParam();
  alignas(8) uint8_t value[6];
  forms::detail::StoreReal6(value, 0);
  SayGet(1, 1, "", value, kReal, c.width, c.decimals);
  platform::TypeKeys(c.keys);
  ReadGets();
  // Six-byte reals hold 39 bits of fraction.
  EXPECT_NEAR(forms::detail::LoadReal6(value), c.stored, 1e-9) << c.name;
  EXPECT_EQ(Bells(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    German, RealInput,
    ::testing::Values(RealCase{"12,5", 6, 2, "12,5" + kEnter, 12.5},
                      RealCase{"whole number", 6, 2, "5" + kEnter, 5},
                      RealCase{"through the literal", 6, 2, "1234" + kEnter, 123.4},
                      RealCase{"decimals only", 6, 2, ",5" + kEnter, 0.5},
                      RealCase{"minus zero", 6, 2, "-,5" + kEnter, -0.5},
                      RealCase{"second minus dropped", 6, 2, "-1-2" + kEnter, -12},
                      RealCase{"minus right of the point dropped", 6, 2, "12,-5" + kEnter, 12.5},
                      RealCase{"late decimal character dropped", 6, 2, "12,3," + kEnter, 12.3},
                      RealCase{"no decimals: comma dropped", 4, 0, "1,5" + kEnter, 15},
                      RealCase{"typed full", 6, 2, "99,99", 99.99}),
    test_support::NamedBy<&RealCase::name>());

TEST_F(FormsTest, DecimalCharacterMovesTheCursorToTheDecimals) {
  alignas(8) uint8_t value[6];
  forms::detail::StoreReal6(value, 0);
  SayGet(10, 3, "Molmasse ", value, kReal, 6, 2);
  EXPECT_EQ(TextAt(19, 3, 6), "  0,00");
  std::string shown;
  int column = 0;
  platform::TypeKeys("12,");
  Later("5" + kEnter, [&] {
    shown = TextAt(19, 3, 6);
    column = platform::state.video.cursorColumn + 1;
  });
  ReadGets();
  EXPECT_EQ(shown, " 12,00");
  EXPECT_EQ(column, 19 + 4);
  EXPECT_EQ(TextAt(19, 3, 6), " 12,50");
}

TEST_F(FormsTest, EnterKeepsTheNumberLeftOfTheCursor) {
  int32_t value = 123456;
  SayGet(1, 1, "", &value, kLongInt, 6);
  platform::TypeKeys("9" + kEnter);
  ReadGets();
  EXPECT_EQ(value, 9);
  EXPECT_EQ(TextAt(1, 1, 6), "     9");

  // A cursor moved on purpose keeps the whole text.
  value = 123456;
  SayGet(1, 1, "", &value, kLongInt, 6);
  platform::TypeKeys("9" + ExtKey(scan::Left) + kEnter);
  ReadGets();
  EXPECT_EQ(value, 923456);

  // An unchanged field is not touched.
  value = 123456;
  SayGet(1, 1, "", &value, kLongInt, 6);
  platform::TypeKeys(kRight + kRight + kEnter);
  ReadGets();
  EXPECT_EQ(value, 123456);

  // With Confirm, a field typed full counts whole.
  int16_t small = 0;
  state.Confirm = true;
  SayGet(1, 1, "", &small, kInteger, 3);
  platform::TypeKeys("123" + kEnter);
  ReadGets();
  EXPECT_EQ(small, 123);
  EXPECT_EQ(Bells(), 1);
}

struct ConfirmedNumberCase {
  const char* name;
  std::string keys;
  int16_t stored;
  int bells;
};

class ConfirmedNumber : public FormsTest,
                        public ::testing::WithParamInterface<ConfirmedNumberCase> {};

// With Confirm, a number typed to the last position counts whole on Enter,
// also when keys that leave the cursor there came in between.
TEST_P(ConfirmedNumber, TypedFullCountsWhole) {
  const ConfirmedNumberCase& c = GetParam();
  int16_t value = 0;
  state.Confirm = true;
  SayGet(1, 1, "", &value, kInteger, 3);
  platform::TypeKeys(c.keys);
  ReadGets();
  EXPECT_EQ(value, c.stored) << c.name;
  EXPECT_EQ(Bells(), c.bells) << c.name;
  EXPECT_TRUE(platform::KeyQueueEmpty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConfirmedNumber,
    ::testing::Values(ConfirmedNumberCase{"typed full", "123" + kEnter, 123, 1},
                      ConfirmedNumberCase{"then Ins", "123" + kIns + kEnter, 123, 1},
                      ConfirmedNumberCase{"then a rejected key", "123x" + kEnter, 123, 2},
                      ConfirmedNumberCase{"then a function key", "123" + ExtKey(scan::F1) + kEnter,
                                          123, 1},
                      ConfirmedNumberCase{"last position typed twice", "1234" + kEnter, 124, 2},
                      ConfirmedNumberCase{"not full", "12" + kEnter, 12, 0},
                      ConfirmedNumberCase{"full, then back into it",
                                          "123" + ExtKey(scan::Home) + "4" + kEnter, 4, 1}),
    test_support::NamedBy<&ConfirmedNumberCase::name>());

TEST_F(FormsTest, StoringByType) {
  uint8_t byte = 0;
  int8_t shortInt = 0;
  uint16_t word = 0;
  int16_t integer = 0;
  int32_t longInt = 0;
  char ch = 'a';
  std::string trimmed = "", shown = "fix", date;
  SayGet(1, 1, "", &byte, kByte);
  SayGet(1, 2, "", &shortInt, kShortInt, 4);
  SayGet(1, 3, "", &word, kWord);
  SayGet(1, 4, "", &integer, kInteger);
  SayGet(1, 5, "", &longInt, kLongInt);
  SayGet(1, 6, "", &ch, kChar);
  SayGet(1, 7, "", &trimmed, kString, 8, 1);
  SayGet(1, 8, "", &shown, kShowOnly);
  SayGet(1, 9, "", &date, kDate);
  platform::TypeKeys(
      "255"
      "-128"
      "65535"
      "-5" +
      kEnter +
      "-2147483648"
      "q"
      "  ab" +
      kEnter + "x" + kEnter + "241299");
  ReadGets();
  EXPECT_EQ(state.ReadExitCode, 0);
  EXPECT_EQ(byte, 255);
  EXPECT_EQ(shortInt, -128);
  EXPECT_EQ(word, 65535);
  EXPECT_EQ(integer, -5);
  EXPECT_EQ(longInt, -2147483647 - 1);
  EXPECT_EQ(ch, 'q');
  EXPECT_EQ(trimmed, "ab");
  EXPECT_EQ(shown, "fix");
  EXPECT_EQ(date, "24.12.99");
  EXPECT_EQ(Bells(), 0);
}

struct TooWideCase {
  const char* name;
  uint8_t type;
  uint8_t width;
  uint8_t decimals;
  std::string keys;
  double stored;
  std::string shown;
};

class TooWideNumber : public FormsTest, public ::testing::WithParamInterface<TooWideCase> {};

// A value wider than its field shows as stars; leaving the field untouched
// keeps it, typing over the stars stores the new number.
TEST_P(TooWideNumber, KeepsItsValueUnlessTypedOver) {
  const TooWideCase& c = GetParam();
  alignas(8) uint8_t raw[8] = {};
  switch (c.type) {
    case kByte:
      *reinterpret_cast<uint8_t*>(raw) = 200;
      break;
    case kInteger:
      *reinterpret_cast<int16_t*>(raw) = -32768;
      break;
    case kLongInt:
      *reinterpret_cast<int32_t*>(raw) = 12345;
      break;
    default:
      forms::detail::StoreReal6(raw, 1234.5);
      break;
  }
  SayGet(1, 1, "", raw, c.type, c.width, c.decimals);
  platform::TypeKeys(c.keys);
  ReadGets();
  double value = 0;
  switch (c.type) {
    case kByte:
      value = *reinterpret_cast<uint8_t*>(raw);
      break;
    case kInteger:
      value = *reinterpret_cast<int16_t*>(raw);
      break;
    case kLongInt:
      value = *reinterpret_cast<int32_t*>(raw);
      break;
    default:
      value = forms::detail::LoadReal6(raw);
      break;
  }
  EXPECT_NEAR(value, c.stored, 1e-9) << c.name;
  EXPECT_EQ(TextAt(1, 1, int(c.shown.size())), c.shown) << c.name;
  EXPECT_EQ(Bells(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Types, TooWideNumber,
    ::testing::Values(TooWideCase{"byte, Enter", kByte, 1, 0, kEnter, 200, "*"},
                      TooWideCase{"integer, Tab", kInteger, 5, 0, "\t", -32768, "*****"},
                      TooWideCase{"long, Ctrl-W", kLongInt, 3, 0, Ctrl('W'), 12345, "***"},
                      TooWideCase{"real, Enter", kReal, 6, 2, kEnter, 1234.5, "******"},
                      TooWideCase{"real, Right through", kReal, 6, 2,
                                  kRight + kRight + kRight + kRight + kRight, 1234.5, "******"},
                      TooWideCase{"long, typed over", kLongInt, 3, 0, "7" + kEnter, 7, "  7"},
                      TooWideCase{"real, typed over", kReal, 6, 2, "5" + kEnter, 5, "  5,00"}),
    test_support::NamedBy<&TooWideCase::name>());

// --- BeforeEdit procedures.

struct Procedures {
  std::string* changed = nullptr;
  std::vector<int> seen;
  std::vector<int> levels;
  uint8_t next = 0;
  std::string inner;
};
Procedures procedures;

TEST_F(FormsTest, BeforeEditChangesItsFieldBeforeTheFirstKey) {
  std::string a = "alt";
  procedures = {};
  procedures.changed = &a;
  SayGet(5, 2, "", &a, kString, 3);
  SetBeforeEdit([] { *procedures.changed = "neu"; });
  std::string shown;
  Later(kEnter, [&] { shown = TextAt(5, 2, 3); });
  ReadGets();
  EXPECT_EQ(shown, "neu");
  EXPECT_EQ(a, "neu");
}

TEST_F(FormsTest, BeforeEditSeesTheFieldNumberInALevelOfItsOwn) {
  std::string a = "a", b = "b";
  procedures = {};
  auto record = [] {
    procedures.seen.push_back(state.SGCurrentField);
    procedures.levels.push_back(state.GetLevel);
    EXPECT_EQ(runtime::state.keys.HelpContext, 0);
  };
  SayGet(1, 1, "", &a, kString, 1);
  SetBeforeEdit(record);
  SayGet(1, 2, "", &b, kString, 1);
  SetBeforeEdit(record);
  platform::TypeKeys(kEnter + ExtKey(scan::Up) + kEnter + kEnter);
  ReadGets();
  EXPECT_EQ(procedures.seen, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(procedures.levels, (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(state.GetLevel, 1);
  EXPECT_EQ(runtime::state.keys.HelpContext, 0);
}

TEST_F(FormsTest, BeforeEditRunsAFormOfItsOwn) {
  std::string a = "aaa", b = "bbb";
  procedures = {};
  procedures.inner = "iii";
  SayGet(1, 1, "", &a, kString, 3);
  SetBeforeEdit([] {
    SayGet(1, 10, "Innen ", &procedures.inner, kString, 3);
    ReadGets();
    procedures.seen.push_back(state.ReadExitCode);
  });
  SayGet(1, 2, "", &b, kString, 3);
  // The inner form ends with ^Q; the outer one goes on in its first field.
  platform::TypeKeys("in" + Ctrl('Q') + "x" + kEnter + kEnter);
  ReadGets();
  EXPECT_EQ(procedures.inner, "ini");
  EXPECT_EQ(procedures.seen, std::vector<int>{1});
  EXPECT_EQ(a, "xaa");
  EXPECT_EQ(b, "bbb");
  EXPECT_EQ(state.ReadExitCode, 0);
  EXPECT_EQ(state.GetLevel, 1);
}

TEST_F(FormsTest, BeforeEditChoosesTheNextField) {
  std::string a = "a", b = "b", c = "c";
  SayGet(1, 1, "", &a, kString, 1);
  SetBeforeEdit([] { state.SGNextField = 3; });
  SayGet(1, 2, "", &b, kString, 1);
  SayGet(1, 3, "", &c, kString, 1);
  platform::TypeKeys("xz");
  ReadGets();
  EXPECT_EQ(a, "x");
  EXPECT_EQ(b, "b");
  EXPECT_EQ(c, "z");
  EXPECT_EQ(state.ReadExitCode, 0);
}

TEST_F(FormsTest, FormStartsAtSGNextField) {
  std::string a = "a", b = "b";
  SayGet(1, 1, "", &a, kString, 1);
  SayGet(1, 2, "", &b, kString, 1);
  state.SGNextField = 2;
  platform::TypeKeys("y");
  ReadGets();
  EXPECT_EQ(a, "a");
  EXPECT_EQ(b, "y");
  EXPECT_EQ(state.SGNextField, 0);
}

TEST_F(FormsTest, SGNextFieldOutOfRangeHalts) {
  std::string a = "a", b = "b";
  SayGet(1, 1, "", &a, kString, 1);
  SetBeforeEdit([] { state.SGNextField = 9; });
  SayGet(1, 2, "", &b, kString, 1);
  platform::TypeKeys(kEnter);
  try {
    ReadGets();
    FAIL() << "no halt";
  } catch (const platform::ProgramHalted& halt) {
    EXPECT_EQ(halt.code, 212);
  }
  EXPECT_EQ(runtime::state.errors.ErrorCode, 212);
  // The halt screen shows the text on two lines below the code.
  EXPECT_EQ(TextAt(1, 4, 15), "SGNextField = 9");
  EXPECT_EQ(TextAt(1, 5, 34), cp437("Gültiger Bereich = 1..2 [ReadGets]").view());
}

TEST_F(FormsTest, SGNextFieldOutOfRangeEndsTheFormWithoutHalt) {
  std::string a = "a", b = "b";
  runtime::state.errors.HaltOnError = false;
  SayGet(1, 1, "", &a, kString, 1);
  SetBeforeEdit([] { state.SGNextField = 3; });
  SayGet(1, 2, "", &b, kString, 1);
  platform::TypeKeys("x");
  ReadGets();
  EXPECT_EQ(runtime::state.errors.ErrorCode, 212);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            "SGNextField = 3\r\n" + std::string(cp437("Gültiger Bereich = 1..2 [ReadGets]")));
  EXPECT_EQ(a, "x");
  EXPECT_EQ(FieldCount(), 0);
  EXPECT_TRUE(platform::KeyQueueEmpty());
}

void NestDeeper() {
  static std::string values[8];
  SayGet(1, state.GetLevel, "", &values[state.GetLevel], kString, 1);
  SetBeforeEdit(&NestDeeper);
  ReadGets();
}

TEST_F(FormsTest, ProceduresNestingBeyondSixLevelsHalt) {
  std::string a = "a";
  SayGet(1, 1, "", &a, kString, 1);
  SetBeforeEdit(&NestDeeper);
  try {
    ReadGets();
    FAIL() << "no halt";
  } catch (const platform::ProgramHalted& halt) {
    EXPECT_EQ(halt.code, 220);
  }
  EXPECT_EQ(TextAt(1, 4, 53), "GETS-Verschachtelversuch mehr als 6 Stufen [ReadGets]");
  // The program's end released every level.
  EXPECT_EQ(state.GetLevel, 1);
  EXPECT_EQ(FieldCount(), 0);
}

// --- The screen while editing and after.

TEST_F(FormsTest, ColoursWhileEditingAndPlainTextAfter) {
  std::string a = "aaa", b = "bbb";
  screen::state.NormalColor = 0x07;
  screen::state.EnhancedColor = 0x70;
  SayGet(1, 1, "Eins ", &a, kString, 3);
  SayGet(1, 2, "Zwei ", &b, kString, 3);
  screen::SetGetColor(15, 4);
  uint8_t editing = 0, other = 0, label = 0;
  Later("x" + kEnter, [&] {
    editing = AttrAt(6, 1);
    other = AttrAt(6, 2);
    label = AttrAt(1, 1);
  });
  Later(kEnter);
  ReadGets();
  EXPECT_EQ(editing, 0x4F);
  EXPECT_EQ(other, 0x70);
  EXPECT_EQ(label, 0x07);
  EXPECT_EQ(TextAt(1, 1, 8), "Eins xaa");
  EXPECT_EQ(TextAt(1, 2, 8), "Zwei bbb");
  for (int col = 6; col <= 8; ++col) {
    EXPECT_EQ(AttrAt(col, 1), 0x07);
    EXPECT_EQ(AttrAt(col, 2), 0x07);
  }
}

TEST_F(FormsTest, FieldBeingEditedUsesItsEnhancedColourWithoutGetColor) {
  std::string a = "aaa";
  screen::state.EnhancedColor = 0x1E;
  SayGet(1, 1, "", &a, kString, 3);
  uint8_t editing = 0;
  Later(kEnter, [&] { editing = AttrAt(1, 1); });
  ReadGets();
  EXPECT_EQ(editing, 0x1E);
}

TEST_F(FormsTest, EditingPast80ContinuesOnTheNextRow) {
  std::string name;
  SayGet(75, 3, "Name ", &name, kString, 10);
  int row = 0, column = 0;
  platform::TypeKeys("a");
  Later("bc" + kEnter, [&] {
    row = platform::state.video.cursorRow + 1;
    column = platform::state.video.cursorColumn + 1;
  });
  ReadGets();
  EXPECT_EQ(row, 4);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(name, "abc       ");
  EXPECT_EQ(CharAt(80, 3), 'a');
  EXPECT_EQ(TextAt(1, 4, 2), "bc");
}

TEST_F(FormsTest, FieldWithoutInputPositionsIsPassed) {
  std::string a = "a", empty, dashes, c = "c";
  SayGet(1, 1, "", &a, kString, 1);
  SayGet(1, 2, "", &empty, kString, 0);  // an empty variable gives width 0
  PICTURE("@R");
  SayGet(1, 3, "", &dashes, kString, 3);
  PICTURE("@R ---");
  SayGet(1, 4, "", &c, kString, 1);
  // Forwards over both to the last field, then back over both to the first.
  platform::TypeKeys(kEnter + ExtKey(scan::Up) + "xz");
  ReadGets();
  EXPECT_EQ(state.ReadExitCode, 0);
  EXPECT_EQ(a, "x");
  EXPECT_EQ(c, "z");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(dashes, "---");
  EXPECT_EQ(Bells(), 0);
}

TEST_F(FormsTest, ReadGetsWithoutFieldsReturnsAtOnce) {
  state.ReadExitCode = 7;
  ReadGets();
  EXPECT_EQ(state.ReadExitCode, 0);
  EXPECT_EQ(runtime::state.keys.HelpContext, 0);
}

TEST_F(FormsTest, ShowOnlyFieldIgnoresTyping) {
  std::string shown = "fix";
  SayGet(1, 1, "", &shown, kShowOnly);
  platform::TypeKeys("xy" + kDel + kEnter);
  ReadGets();
  EXPECT_EQ(shown, "fix");
  EXPECT_EQ(TextAt(1, 1, 3), "fix");
  EXPECT_EQ(Bells(), 0);
}

TEST_F(FormsTest, HelpContextWhileEditing) {
  std::string a = "a";
  SayGet(1, 1, "", &a, kString, 1);
  uint8_t context = 0;
  Later(kEnter, [&] { context = runtime::state.keys.HelpContext; });
  ReadGets();
  EXPECT_EQ(context, 3);
  EXPECT_EQ(runtime::state.keys.HelpContext, 0);
}

}  // namespace
}  // namespace forms_test
