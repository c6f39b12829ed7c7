// The tests a field must pass before it is left: dates, times, required
// input and ranges with the message on the status row.
#include "fixture.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "support/case_names.h"

namespace forms_test {
namespace {

using namespace forms;

struct DateCase {
  int dateFormat;
  bool century;
  const char* text;
  bool valid;
};

class Dates : public FormsTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(Dates, ValidAndInvalid) {
  const DateCase& c = GetParam();
  runtime::state.lang.DateFormat = c.dateFormat;
  runtime::state.lang.Century = c.century;
  EXPECT_EQ(DateValid(c.text), c.valid) << c.text;
  EXPECT_EQ(Bells(), c.valid ? 0 : 1) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Dates,
    ::testing::Values(DateCase{5, false, "29.02.00", true}, DateCase{5, false, "29.02.01", false},
                      DateCase{5, false, "28.02.01", true}, DateCase{5, false, "31.04.95", false},
                      DateCase{5, false, "30.04.95", true}, DateCase{5, false, " 1.01.95", false},
                      DateCase{5, false, "1 .01.95", false}, DateCase{5, false, "  .  .  ", true},
                      DateCase{5, false, "31.12.99", true}, DateCase{5, false, "00.01.95", false},
                      DateCase{5, false, "01.13.95", false}, DateCase{5, false, "01.01.  ", false},
                      DateCase{5, false, "32.01.95", false}, DateCase{5, false, "31.11.95", false},
                      DateCase{0, false, "02/29/96", true}, DateCase{0, false, "29/02/96", false},
                      DateCase{1, false, "96.02.29", true}, DateCase{1, true, "2000.02.29", true},
                      DateCase{1, true, "1900.02.29", false}, DateCase{5, true, "29.02.2000", true},
                      DateCase{5, true, "29.02.2100", false},
                      DateCase{5, true, "01.01.95  ", false}, DateCase{3, false, "15-06-87", true}),
    [](const auto& info) { return test_support::Numbered(info.index, info.param.text); });

TEST_F(FormsTest, TimeValidTurnsBlanksIntoZeros) {
  struct Case {
    std::string text;
    bool hours;
    bool valid;
    std::string after;
  } cases[] = {
      {"60:00", false, false, "60:00"},       {"60:00", true, true, "60:00"},
      {"12:60", true, false, "12:60"},        {"59:59", false, true, "59:59"},
      {"  :  ", false, true, "00:00"},        {"1 : 5", false, true, "10:05"},
      {"99:59:59", false, true, "99:59:59"},  {"10:60:00", false, false, "10:60:00"},
      {"10:00:60", false, false, "10:00:60"},
  };
  for (Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(TimeValid(text, c.hours), c.valid) << c.text;
    EXPECT_EQ(text, c.after);
  }
}

TEST_F(FormsTest, TimeFieldWithoutAndWithHours) {
  std::string minutes = "     ", hours = "     ";
  SayGet(1, 1, "", &minutes, kTime, 5);
  SayGet(1, 2, "", &hours, kTime, 5);
  PICTURE("H");
  // 60:00 is refused as minutes and seconds; corrected to 59:00.
  platform::TypeKeys(
      "6000"
      "5900"
      "6000");
  ReadGets();
  EXPECT_EQ(minutes, "59:00");
  EXPECT_EQ(hours, "60:00");
  EXPECT_EQ(Bells(), 1);
}

TEST_F(FormsTest, TimeFieldFillsBlanksWithZeros) {
  std::string time;
  SayGet(1, 1, "", &time, kTime, 8);
  platform::TypeKeys("12" + kEnter);
  ReadGets();
  EXPECT_EQ(time, "12:00:00");
}

TEST_F(FormsTest, DateFieldKeepsTheCursorUntilTheDateIsValid) {
  std::string date;
  SayGet(1, 1, "Datum ", &date, kDate);
  platform::TypeKeys(
      "310495"
      "300495");
  ReadGets();
  EXPECT_EQ(date, "30.04.95");
  EXPECT_EQ(Bells(), 1);
}

TEST_F(FormsTest, RequiredFieldCannotBeLeftEmpty) {
  std::string text, code = "  -  ";
  bool flag = false;
  SayGet(1, 1, "", &text, kString, 4);
  PICTURE("@R");
  SayGet(1, 2, "", &code, kString, 5);
  PICTURE("@R 99-99");
  SayGet(1, 3, "", &flag, kLogical);
  PICTURE("@R");
  // Enter on each empty field is refused once, then something is typed.
  platform::TypeKeys(kEnter + "a" + kEnter + kEnter + "1" + kEnter + "j");
  ReadGets();
  EXPECT_EQ(text, "a   ");
  EXPECT_EQ(code, "1 -  ");
  EXPECT_TRUE(flag);
  EXPECT_EQ(Bells(), 2);
}

TEST_F(FormsTest, RequiredDateNeedsAllItsDigits) {
  std::string date;
  SayGet(1, 1, "", &date, kDate);
  PICTURE("@R");  // a date keeps its template but takes no function
  EXPECT_FALSE(FieldAt(1)->Required);
  FieldAt(1)->Required = true;
  platform::TypeKeys(kEnter + "010195");
  ReadGets();
  EXPECT_EQ(date, "01.01.95");
  EXPECT_EQ(Bells(), 1);
}

TEST_F(FormsTest, CtrlQAndEscLeaveWithoutTests) {
  std::string text;
  SayGet(1, 1, "", &text, kString, 4);
  PICTURE("@R");
  platform::TypeKeys(Ctrl('Q'));
  ReadGets();
  EXPECT_EQ(state.ReadExitCode, 1);
  EXPECT_EQ(text, "    ");

  std::string date;
  SetEscapeOn();
  SayGet(1, 1, "", &date, kDate);
  platform::TypeKeys("3104" + kEsc);
  ReadGets();
  EXPECT_EQ(state.ReadExitCode, 2);
  EXPECT_EQ(date, "31.04.  ");
  EXPECT_EQ(Bells(), 0);
}

TEST_F(FormsTest, PageKeysRunTheTestsFirst) {
  uint8_t value = 0;
  SayGet(1, 1, "", &value, kByte);
  platform::TypeKeys("30" + ExtKey(scan::PgDn));
  Later("x");
  Later(Ctrl('Y') + "3" + ExtKey(scan::PgUp));
  ReadGets();
  EXPECT_EQ(state.ReadExitCode, 254);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(Bells(), 1);
}

TEST_F(FormsTest, ByteOutOfRangeShowsTheRangeUntilAKey) {
  FillScreen('.', 0x01);
  uint8_t value = 7;
  SayGet(10, 5, "Zahl ", &value, kByte);
  std::string duringWait;
  int cursorColumn = 0;
  platform::TypeKeys("300");
  Later("x", [&] {
    duringWait = TextAt(1, 1, 80);
    cursorColumn = platform::state.video.cursorColumn + 1;
  });
  Later("25" + kEnter);
  ReadGets();
  std::string expected =
      std::string(18, ' ') + std::string(cp437("Reichweite = 0 bis 255   Taste drücken..."));
  expected.resize(80, ' ');
  EXPECT_EQ(duringWait, expected);
  EXPECT_EQ(cursorColumn, 19 + 41);
  EXPECT_EQ(TextAt(1, 1, 80), std::string(80, '.'));  // the row is back
  EXPECT_EQ(AttrAt(1, 1), 0x01);
  // The cursor went back to the start of the field: 25 replaced 30.
  EXPECT_EQ(value, 25);
  EXPECT_EQ(Bells(), 1);
}

TEST_F(FormsTest, RangeMessageRowFollowsStatusRowAndRowColMode) {
  int16_t value = 0;
  screen::state.StatusRow = 24;
  SayGet(1, 5, "", &value, kInteger, 5);
  std::string row24, row25;
  platform::TypeKeys("40000");
  Later("x", [&] { row24 = TextAt(19, 24, 28); });
  Later("-1000");
  ReadGets();
  EXPECT_EQ(row24, "Reichweite = -9999 bis 32767");
  EXPECT_EQ(value, -1000);

  // In RowColMode the status row counts from 0: one lower on the screen.
  screen::SetRowColMode(1);
  screen::state.StatusRow = 24;
  SayGet(4, 0, "", &value, kInteger, 5);
  platform::TypeKeys(Ctrl('Y') + "40000");
  Later("x", [&] { row25 = TextAt(19, 25, 12); });
  Later(Ctrl('Y') + "1" + kEnter);
  ReadGets();
  screen::SetRowColMode(0);
  EXPECT_EQ(row25, "Reichweite =");
  EXPECT_EQ(value, 1);
}

}  // namespace
}  // namespace forms_test
