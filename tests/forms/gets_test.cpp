// The field table: what SayGet derives from a type and width, how a field is
// shown, its place on the screen, the limits and the release of fields.
#include <cstring>

#include "fixture.h"
#include "runtime/runtime.h"
#include "support/case_names.h"

namespace forms_test {
namespace {

using namespace forms;

struct TypeRuleCase {
  uint8_t type;
  uint8_t width;
  int expectedWidth;
  const char* low;  // nullptr: no range
  const char* high;
};

class TypeRules : public FormsTest, public ::testing::WithParamInterface<TypeRuleCase> {};

TEST_P(TypeRules, WidthAndRange) {
  const TypeRuleCase& c = GetParam();
  // One buffer serves every type; strings get a variable of their own.
  alignas(8) uint8_t raw[16] = {};
  std::string text = "abcd";
  bool isText = c.type == kString || c.type == kShowOnly || c.type == kDate || c.type == kTime;
  SayGet(1, 5, "", isText ? static_cast<void*>(&text) : raw, c.type, c.width, 0);
  GetEntry* field = FieldAt(1);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Width, c.expectedWidth);
  EXPECT_EQ(field->LastColumn, field->FieldColumn + c.expectedWidth - 1);
  if (c.low) {
    EXPECT_TRUE(field->RangeOn);
    EXPECT_EQ(field->RangeLow, c.low);
    EXPECT_EQ(field->RangeHigh, c.high);
  } else {
    EXPECT_FALSE(field->RangeOn);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, TypeRules,
    ::testing::Values(
        TypeRuleCase{kLogical, 7, 1, nullptr, nullptr}, TypeRuleCase{kByte, 0, 3, "0", "255"},
        TypeRuleCase{kByte, 2, 2, "0", "99"}, TypeRuleCase{kByte, 1, 1, nullptr, nullptr},
        TypeRuleCase{kByte, 5, 5, "0", "255"}, TypeRuleCase{kChar, 9, 1, nullptr, nullptr},
        TypeRuleCase{kDate, 3, 8, nullptr, nullptr}, TypeRuleCase{kTime, 5, 5, nullptr, nullptr},
        TypeRuleCase{kTime, 6, 8, nullptr, nullptr}, TypeRuleCase{kTime, 0, 8, nullptr, nullptr},
        TypeRuleCase{kReal, 0, 0, nullptr, nullptr}, TypeRuleCase{kReal, 9, 9, nullptr, nullptr},
        TypeRuleCase{kString, 0, 4, nullptr, nullptr},
        TypeRuleCase{kString, 12, 12, nullptr, nullptr},
        TypeRuleCase{kShowOnly, 0, 4, nullptr, nullptr}, TypeRuleCase{kWord, 0, 5, "0", "65535"},
        TypeRuleCase{kWord, 3, 3, "0", "999"}, TypeRuleCase{kWord, 1, 1, nullptr, nullptr},
        TypeRuleCase{kInteger, 0, 6, "-32768", "32767"},
        TypeRuleCase{kInteger, 5, 5, "-9999", "32767"},
        TypeRuleCase{kInteger, 4, 4, nullptr, nullptr}, TypeRuleCase{kShortInt, 0, 3, "-99", "127"},
        TypeRuleCase{kShortInt, 4, 4, "-128", "127"},
        TypeRuleCase{kShortInt, 2, 2, nullptr, nullptr},
        TypeRuleCase{kLongInt, 0, 11, "-2147483648", "2147483647"},
        TypeRuleCase{kLongInt, 10, 10, "-999999999", "2147483647"},
        TypeRuleCase{kLongInt, 9, 9, nullptr, nullptr}),
    [](const auto& info) {
      return "Type" + std::to_string(info.param.type) + "Width" + std::to_string(info.param.width);
    });

TEST_F(FormsTest, DateWidthFollowsCentury) {
  std::string date;
  runtime::state.lang.Century = true;
  SayGet(1, 1, "", &date, kDate, 3);
  EXPECT_EQ(FieldAt(1)->Width, 10);
  EXPECT_EQ(PictureText(*FieldAt(1)), "99.99.9999");
}

struct ShowCase {
  const char* name;
  uint8_t type;
  uint8_t width;
  uint8_t decimals;
  std::function<void(void*)> set;
  const char* picture;  // nullptr: none
  std::string shown;
};

class Display : public FormsTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(Display, ValueAsText) {
  const ShowCase& c = GetParam();
  alignas(8) uint8_t raw[16] = {};
  std::string text;
  bool isText = c.type == kString || c.type == kShowOnly || c.type == kDate || c.type == kTime;
  void* variable = isText ? static_cast<void*>(&text) : raw;
  c.set(variable);
  SayGet(10, 4, "Wert ", variable, c.type, c.width, c.decimals);
  if (c.picture) {
    PICTURE(c.picture);
    ShowGet(1, false);
  }
  EXPECT_EQ(TextAt(15, 4, int(c.shown.size())), c.shown) << c.name;
  EXPECT_EQ(TextAt(10, 4, 5), "Wert ");
  for (int i = 0; i < FieldAt(1)->Width; ++i) EXPECT_EQ(AttrAt(15 + i, 4), 0x07) << c.name;
}

// A real of the record layout: the forms store it as six bytes.
void SetReal(void* v, double value) {
  forms::detail::StoreReal6(v, value);
}

INSTANTIATE_TEST_SUITE_P(
    Types, Display,
    ::testing::Values(
        ShowCase{"logical true", kLogical, 1, 0, [](void* v) { *static_cast<bool*>(v) = true; },
                 nullptr, "J."},
        ShowCase{"logical false", kLogical, 1, 0, [](void*) {}, nullptr, "N."},
        ShowCase{"short -5", kShortInt, 0, 0, [](void* v) { *static_cast<int8_t*>(v) = -5; },
                 nullptr, " -5"},
        ShowCase{"byte 7 in one", kByte, 1, 0, [](void* v) { *static_cast<uint8_t*>(v) = 7; },
                 nullptr, "7."},
        ShowCase{"byte 200 in one", kByte, 1, 0, [](void* v) { *static_cast<uint8_t*>(v) = 200; },
                 nullptr, "*."},
        ShowCase{"word", kWord, 0, 0, [](void* v) { *static_cast<uint16_t*>(v) = 65535; }, nullptr,
                 "65535"},
        ShowCase{"integer", kInteger, 0, 0, [](void* v) { *static_cast<int16_t*>(v) = -32768; },
                 nullptr, "-32768"},
        ShowCase{"long", kLongInt, 0, 0, [](void* v) { *static_cast<int32_t*>(v) = -7; }, nullptr,
                 "         -7"},
        ShowCase{"long too wide", kLongInt, 3, 0,
                 [](void* v) { *static_cast<int32_t*>(v) = 12345; }, nullptr, "***"},
        ShowCase{"real", kReal, 6, 2, [](void* v) { SetReal(v, 2.5); }, nullptr, "  2,50"},
        ShowCase{"real zero with Z", kReal, 6, 2, [](void* v) { SetReal(v, 0); }, "@Z", "      "},
        ShowCase{"byte zero with Z", kByte, 3, 0, [](void*) {}, "@Z", "   "},
        ShowCase{"char", kChar, 0, 0, [](void* v) { *static_cast<char*>(v) = 'q'; }, nullptr, "q."},
        ShowCase{"string padded", kString, 6, 0,
                 [](void* v) { *static_cast<std::string*>(v) = "ab"; }, nullptr, "ab    ."},
        ShowCase{"string cut", kString, 3, 0,
                 [](void* v) { *static_cast<std::string*>(v) = "abcdef"; }, nullptr, "abc."},
        ShowCase{"literals of the picture", kString, 8, 0,
                 [](void* v) { *static_cast<std::string*>(v) = "12345678"; }, "999-99-9",
                 "123-56-8"},
        ShowCase{"literals over blanks", kString, 8, 0, [](void*) {}, "999-99-9", "   -  - "},
        ShowCase{"no literals for choices", kString, 4, 0,
                 [](void* v) { *static_cast<std::string*>(v) = "ja"; }, "@M ja;nein", "ja  "},
        ShowCase{"date template", kDate, 0, 0, [](void*) {}, nullptr, "  .  .  ."},
        ShowCase{"time", kTime, 5, 0, [](void* v) { *static_cast<std::string*>(v) = "1230"; },
                 nullptr, "12:0 ."}),
    test_support::NamedBy<&ShowCase::name>());

TEST_F(FormsTest, FieldFollowsItsLabelAndTheCursorStandsBehindIt) {
  std::string name = "abc";
  SayGet(5, 7, "Name: ", &name, kString, 10);
  GetEntry* field = FieldAt(1);
  EXPECT_EQ(field->FieldColumn, 11);
  EXPECT_EQ(field->LastColumn, 20);
  EXPECT_EQ(field->Number, 1);
  EXPECT_EQ(TextAt(5, 7, 17), "Name: abc       .");
  EXPECT_EQ(platform::ConWhereX(), 22);
  EXPECT_EQ(platform::ConWhereY(), 7);
}

TEST_F(FormsTest, ColumnsPast80ContinueOnTheNextRow) {
  std::string name = "abcdefghij";
  SayGet(75, 3, "Name ", &name, kString, 10);
  EXPECT_EQ(FieldAt(1)->FieldColumn, 80);
  EXPECT_EQ(TextAt(75, 3, 5), "Name ");
  EXPECT_EQ(CharAt(80, 3), 'a');
  EXPECT_EQ(TextAt(1, 4, 10), "bcdefghij.");
}

TEST_F(FormsTest, RowColModeTakesZeroBasedRowThenColumn) {
  std::string a = "x", b = "y";
  screen::SetRowColMode(1);
  SayGet(0, 0, "A", &a, kString, 1);
  SayGet(4, 9, "B", &b, kString, 1);
  screen::SetRowColMode(0);
  EXPECT_EQ(FieldAt(1)->Row, 1);
  EXPECT_EQ(FieldAt(1)->LabelColumn, 1);
  EXPECT_EQ(TextAt(1, 1, 2), "Ax");
  EXPECT_EQ(FieldAt(2)->Row, 5);
  EXPECT_EQ(FieldAt(2)->LabelColumn, 10);
  EXPECT_EQ(TextAt(10, 5, 2), "By");
}

TEST_F(FormsTest, ShowGetActiveUsesTheEnhancedColourAndLeavesTheLabel) {
  std::string name = "ab";
  screen::state.EnhancedColor = 0x1E;
  SayGet(1, 2, "L ", &name, kString, 3);
  FillScreen('.', 0x01);
  ShowGet(1, true);
  EXPECT_EQ(TextAt(1, 2, 6), "..ab .");
  EXPECT_EQ(AttrAt(1, 2), 0x01);
  EXPECT_EQ(AttrAt(3, 2), 0x1E);
  EXPECT_EQ(AttrAt(5, 2), 0x1E);
  EXPECT_EQ(AttrAt(6, 2), 0x01);
}

TEST_F(FormsTest, The129thFieldOnlyPrintsTooManyGets) {
  char values[130];
  std::memset(values, '-', sizeof values);
  for (int i = 0; i < 128; ++i) SayGet(1 + i % 40, 1 + i / 40, "", &values[i], kChar);
  SayGet(30, 20, "", &values[128], kChar);
  EXPECT_EQ(FieldCount(), 128);
  EXPECT_EQ(TextAt(30, 20, 13), "Zu viele GETs");

  // ReadGets edits the 128 fields: each typed character moves on to the next.
  platform::TypeKeys(std::string(128, 'x'));
  ReadGets();
  EXPECT_EQ(state.ReadExitCode, 0);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(values[i], 'x') << i;
  EXPECT_EQ(values[128], '-');
}

TEST_F(FormsTest, MemoFieldIsRefused) {
  std::string memo;
  EXPECT_EQ(runtime::WithoutHalt([&] { SayGet(1, 1, "", &memo, kMemo); }), 220);
  EXPECT_EQ(runtime::state.errors.ErrorText, "Memo Unit nicht ins Program eingebunden. [SayGet]");
  EXPECT_EQ(FieldCount(), 0);
  // With HaltOnError on, the program ends there.
  try {
    SayGet(1, 1, "", &memo, kMemo);
    FAIL() << "no halt";
  } catch (const platform::ProgramHalted& halt) {
    EXPECT_EQ(halt.code, 220);
  }
  EXPECT_EQ(TextAt(1, 4, 49), "Memo Unit nicht ins Program eingebunden. [SayGet]");
}

TEST_F(FormsTest, SixLevelsAtMost) {
  for (int level = 2; level <= 6; ++level) {
    OpenGetLevel();
    EXPECT_EQ(state.GetLevel, level);
  }
  uint16_t code = runtime::WithoutHalt([] { OpenGetLevel(); });
  EXPECT_EQ(code, 220);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            "GETS-Verschachtelversuch mehr als 6 Stufen [ReadGets]");
  EXPECT_EQ(state.GetLevel, 6);
  for (int level = 5; level >= 1; --level) {
    CloseGetLevel();
    EXPECT_EQ(state.GetLevel, level);
  }
  CloseGetLevel();  // level 1 stays
  EXPECT_EQ(state.GetLevel, 1);
}

TEST_F(FormsTest, LevelsKeepTheirOwnFields) {
  std::string a = "a", b = "b";
  SayGet(1, 1, "", &a, kString, 1);
  OpenGetLevel();
  EXPECT_EQ(FieldCount(), 0);
  SayGet(1, 2, "", &b, kString, 1);
  EXPECT_EQ(FieldAt(1)->Variable, &b);
  CloseGetLevel();
  ASSERT_EQ(FieldCount(), 1);
  EXPECT_EQ(FieldAt(1)->Variable, &a);
}

TEST_F(FormsTest, ShortOfMemory) {
  std::string name = "abc";
  std::size_t base = platform::kDefaultMemoryLimit - platform::MaxAvail();

  platform::SetMemoryLimit(base + 8);
  EXPECT_EQ(runtime::WithoutHalt([&] { SayGet(3, 4, "Label", &name, kString, 5); }), 217);
  EXPECT_EQ(runtime::state.errors.ErrorText, "[SayGet]");
  EXPECT_EQ(FieldCount(), 0);
  EXPECT_EQ(platform::ConWhereX(), 3);
  EXPECT_EQ(platform::ConWhereY(), 4);

  EXPECT_EQ(runtime::WithoutHalt([] { OpenGetLevel(); }), 217);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            "Vorbereitung auf Stufe 2 verschachtelter GETS [ReadGets]");
  EXPECT_EQ(state.GetLevel, 1);

  // Room for the field but not for a picture of 200 characters.
  platform::SetMemoryLimit(base + sizeof(GetEntry) + 64);
  SayGet(3, 4, "Label", &name, kString, 5);
  ASSERT_EQ(FieldCount(), 1);
  EXPECT_EQ(runtime::WithoutHalt([] { PICTURE(std::string(200, 'X')); }), 217);
  EXPECT_EQ(runtime::state.errors.ErrorText, "[PICTURE]");
  EXPECT_FALSE(HasPicture(*FieldAt(1)));
  EXPECT_EQ(FieldAt(1)->LastColumn, FieldAt(1)->FieldColumn + 4);
  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);

  // Every block comes back with the fields.
  ReleaseGets();
  EXPECT_EQ(platform::kDefaultMemoryLimit - platform::MaxAvail(), base);
}

TEST_F(FormsTest, StartWithoutMemoryEndsTheProgram) {
  // Start gives the old table back before it asks for a new one.
  std::size_t used = platform::kDefaultMemoryLimit - platform::MaxAvail();
  platform::SetMemoryLimit(used - kMaxGetsPerLevel * sizeof(GetEntry*) + 16);
  try {
    Start();
    FAIL() << "no halt";
  } catch (const platform::ProgramHalted& halt) {
    EXPECT_EQ(halt.code, 217);
  }
  EXPECT_EQ(TextAt(1, 4, 25), cp437("für GET Tabelle [SAYGET4]").view());
}

TEST_F(FormsTest, ReleaseReturnsEveryBlock) {
  std::size_t before = platform::MaxAvail();
  std::string a = "abc", date;
  alignas(8) uint8_t real[6] = {};
  SayGet(1, 1, "Label one ", &a, kString, 3);
  PICTURE("@K XXX");
  SayGet(1, 2, "Datum ", &date, kDate);
  SayGet(1, 3, "Zahl ", real, kReal, 8, 2);
  OpenGetLevel();
  SayGet(1, 4, "Nested ", &a, kString, 3);
  EXPECT_LT(platform::MaxAvail(), before);
  ReleaseAllGets();
  EXPECT_EQ(state.GetLevel, 1);
  EXPECT_EQ(FieldCount(), 0);
  EXPECT_EQ(platform::MaxAvail(), before);
}

TEST_F(FormsTest, ScreenExitReleasesThePendingFields) {
  std::string a = "abc";
  EXPECT_EQ(screen::state.ReleaseAllGets, &ReleaseAllGets);
  SayGet(1, 1, "", &a, kString, 3);
  OpenGetLevel();
  SayGet(1, 2, "", &a, kString, 3);
  screen::ExitScreen();
  EXPECT_EQ(state.GetLevel, 1);
  EXPECT_EQ(FieldCount(), 0);
}

TEST_F(FormsTest, SetBeforeEditNeedsAField) {
  std::string a;
  SetBeforeEdit([] {});
  SayGet(1, 1, "", &a, kString, 3);
  EXPECT_EQ(FieldAt(1)->BeforeEdit, nullptr);
  auto procedure = [] {};
  SetBeforeEdit(procedure);
  EXPECT_NE(FieldAt(1)->BeforeEdit, nullptr);
}

TEST_F(FormsTest, AfterReadGetsNumberingStartsAgain) {
  std::string a = "a", b = "b";
  SayGet(1, 1, "", &a, kString, 1);
  SayGet(1, 2, "", &b, kString, 1);
  platform::TypeKeys(Ctrl('W'));
  ReadGets();
  EXPECT_EQ(FieldCount(), 0);
  SayGet(1, 3, "", &a, kString, 1);
  EXPECT_EQ(FieldAt(1)->Number, 1);
}

}  // namespace
}  // namespace forms_test
