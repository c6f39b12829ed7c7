// Records: conversions of stored text into typed slots, the blank record,
// the 6-byte real.
#include <cmath>
#include <limits>

#include "dbf_test_support.h"
#include "runtime/runtime.h"

namespace dbf_test {
namespace {

using RecordTest = DbfTest;

std::vector<uint8_t> Bytes(const dbf::Real6& r) {
  return {r.bytes, r.bytes + 6};
}

TEST(Real6, EncodesKnownValues) {
  struct Case {
    double value;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0}},
      {-0.0, {0, 0, 0, 0, 0, 0}},
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {2.0, {0x82, 0, 0, 0, 0, 0}},
      {3.0, {0x82, 0, 0, 0, 0, 0x40}},
      {-12.5, {0x84, 0, 0, 0, 0, 0xC8}},
      {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},  // 0.6 * 2^39 rounds up
      {46.069, {0x86, 0x9E, 0xEF, 0xA7, 0x46, 0x38}},
      {std::ldexp(1.0, -128), {1, 0, 0, 0, 0, 0}},
      {std::ldexp(1.0, 126), {255, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(dbf::ToReal6(c.value)), c.bytes) << c.value;
    if (c.value != 0.1 && c.value != 46.069) {
      EXPECT_EQ(dbf::FromReal6(dbf::ToReal6(c.value)), c.value);
    }
  }
}

TEST(Real6, RoundsToNearest) {
  const double ulp = std::ldexp(1.0, -39);  // one unit of the fraction at 1.0
  struct Case {
    double value, expected;
  };
  const Case cases[] = {
      {1.0 + ulp, 1.0 + ulp},                // exact
      {1.0 + ulp / 4, 1.0},                  // below half
      {1.0 + 3 * ulp / 4, 1.0 + ulp},        // above half
      {1.0 + ulp / 2, 1.0},                  // tie: to the even fraction
      {1.0 + 3 * ulp / 2, 1.0 + 2 * ulp},    // tie: to the even fraction
      {2.0 - ulp / 4, 2.0},                  // carries into the exponent
      {-(1.0 + 3 * ulp / 4), -(1.0 + ulp)},  // sign kept
      {1e10 + 0.3, std::ldexp(std::round(std::ldexp(1e10 + 0.3, 6)), -6)},  // 2^33: 6 bits left
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dbf::FromReal6(dbf::ToReal6(c.value)), c.expected) << std::hexfloat << c.value;
  }
}

TEST(Real6, OutsideItsRange) {
  const double largest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  const double smallest = std::ldexp(1.0, -128);
  struct Case {
    double value, expected;
  };
  const Case cases[] = {
      {1e300, largest},
      {-1e300, -largest},
      {std::numeric_limits<double>::infinity(), largest},
      {-std::numeric_limits<double>::infinity(), -largest},
      {std::ldexp(1.0, 127), largest},
      {std::ldexp(2.0 - std::ldexp(1.0, -41), 126), largest},  // would carry past 255
      {1e-300, 0.0},
      {std::ldexp(1.0, -129), 0.0},       // halfway to the smallest: 0
      {std::ldexp(1.5, -129), smallest},  // nearer the smallest
      {-std::ldexp(1.5, -129), -smallest},
      {std::ldexp(1.0 - 1e-12, -128), smallest},  // rounds up into range
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dbf::FromReal6(dbf::ToReal6(c.value)), c.expected) << c.value;
  }
  EXPECT_EQ(Bytes(dbf::ToReal6(1e300)), (std::vector<uint8_t>{255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
}

TEST(Real6, DecodesEveryExponentExactly) {
  dbf::Real6 r;
  r.bytes[1] = 0x01;  // lowest fraction bit
  r.bytes[5] = 0x80;
  for (int e = 1; e <= 255; ++e) {
    r.bytes[0] = static_cast<uint8_t>(e);
    EXPECT_EQ(dbf::FromReal6(r), -std::ldexp(1.0 + std::ldexp(1.0, -39), e - 129)) << e;
    EXPECT_EQ(Bytes(dbf::ToReal6(dbf::FromReal6(r))), Bytes(r)) << e;
  }
  r.bytes[0] = 0;  // exponent 0 is zero whatever follows
  EXPECT_EQ(dbf::FromReal6(r), 0.0);
}

TEST(Conversions, NumbersWithDecimals) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"   12.50", 12.5},
      {"  -3.25", -3.25},
      {"+4.5", 4.5},
      {"1e3", 1000.0},
      {" 1.5E-2", 0.015},
      {"2.5e+1", 25.0},
      {".5", 0.5},
      {"7.", 7.0},
      {"0", 0.0},
      {"12", 12.0},
      {"12.5 ", 0.0},
      {"", 0.0},
      {"      ", 0.0},
      {"abc", 0.0},
      {"1.2.3", 0.0},
      {"1e", 0.0},
      {"--1", 0.0},
      {"1,5", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"0x1A", 0.0},
      {".", 0.0},
      {"-", 0.0},
      {"1 2", 0.0},
      {"1e400", std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dbf::NumericValue(c.text, std::strlen(c.text)), c.value) << '"' << c.text << '"';
  }
}

TEST(Conversions, NumbersWithoutDecimals) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"   12", 12},
      {"12", 12},
      {"-7", -7},
      {"+7", 7},
      {"00042", 42},
      {"abc", 0},
      {"     ", 0},
      {"", 0},
      {"12 ", 0},
      {"1.5", 0},
      {"1e3", 0},
      {"- 7", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dbf::IntegerValue(c.text, std::strlen(c.text)), c.value) << '"' << c.text << '"';
  }
}

TEST(Conversions, DatesByFormatAndCentury) {
  struct Case {
    const char* stored;
    uint8_t format;
    bool century;
    const char* text;
  };
  const Case cases[] = {
      {"19910314", 5, false, "14.03.91"},  {"19910314", 0, false, "03/14/91"},
      {"19910314", 1, false, "91.03.14"},  {"19910314", 2, false, "14/03/91"},
      {"19910314", 3, false, "14-03-91"},  {"19910314", 4, false, "14.03.91"},
      {"19910314", 6, false, "14.03.91"},  {"19910314", 7, false, "14/03/91"},
      {"19910314", 5, true, "14.03.1991"}, {"20240301", 0, true, "03/01/2024"},
      {"20240301", 1, true, "2024.03.01"}, {"        ", 5, false, "  .  .  "},
      {"        ", 0, false, "  /  /  "},  {"        ", 3, true, "  -  -    "},
      {"        ", 1, true, "    .  .  "},
  };
  for (const Case& c : cases) {
    runtime::state.lang.DateFormat = c.format;
    runtime::state.lang.Century = c.century;
    EXPECT_EQ(dbf::DateText(c.stored, 8), c.text) << c.stored << " " << +c.format;
  }
  runtime::state.lang = runtime::LanguageSettings{};
}

// The record as the buffer receives it: every slot of every type.
TEST_F(RecordTest, UnpacksEveryFieldType) {
  const std::vector<Field> fields = {
      {"NAME", 'C', 8},       {"WANN", 'D', 8},  {"MASSE", 'N', 8, 3}, {"ANZAHL", 'N', 6},
      {"DICHTE", 'F', 10, 4}, {"STUFE", 'F', 4}, {"NOTIZ", 'M', 10},   {"OK", 'L', 1},
  };
  const std::vector<Row> rows = {
      {{"Ethanol", "19910314", "46.069", "12", "0.7893", "-2", "17", "T"}},
      {{cp437("Ölsäure"), "20240229", "", "abc", "1e2", "", "", "J"}, true},
  };
  HeaderOptions o;
  o.version = 0x83;
  Write("ALLE.DBF", fields, rows, o);
  const uint16_t size = 1 + 9 + 11 + 6 + 4 + 6 + 4 + 4 + 1;
  std::vector<uint8_t> buffer(size);
  dbf::USE("alle", buffer.data(), size);
  ASSERT_EQ(Code(), 0) << Text();

  SlotReader r(buffer.data());
  EXPECT_EQ(r.Byte(), 0);
  EXPECT_EQ(r.Text(8), "Ethanol ");  // trailing blanks stay
  EXPECT_EQ(r.Text(10), "14.03.91");
  EXPECT_EQ(r.Real(), dbf::FromReal6(dbf::ToReal6(46.069)));
  EXPECT_EQ(r.Int(), 12);
  EXPECT_EQ(r.Real(), dbf::FromReal6(dbf::ToReal6(0.7893)));
  EXPECT_EQ(r.Int(), -2);
  EXPECT_EQ(r.Int(), 17);
  EXPECT_EQ(r.Byte(), 1);
  EXPECT_EQ(r.p, buffer.data() + size);

  dbf::SKIP(1);
  ASSERT_EQ(Code(), 0) << Text();
  SlotReader s(buffer.data());
  EXPECT_EQ(s.Byte(), 1);  // deleted
  EXPECT_EQ(s.Text(8), std::string(cp437("Ölsäure ")));
  EXPECT_EQ(s.Text(10), "29.02.24");
  EXPECT_EQ(s.Real(), 0.0);
  EXPECT_EQ(s.Int(), 0);
  EXPECT_EQ(s.Real(), 100.0);
  EXPECT_EQ(s.Int(), 0);
  EXPECT_EQ(s.Int(), 0);
  EXPECT_EQ(s.Byte(), 0);
}

TEST_F(RecordTest, LogicalLetters) {
  const std::string letters = "TtYyJjFfNn ?1";
  std::vector<Row> rows;
  for (char c : letters) rows.push_back({{std::string(1, c)}});
  Write("L.DBF", {{"OK", 'L', 1}}, rows);
  uint8_t buffer[2];
  dbf::USE("l", buffer, 2);
  for (char c : letters) {
    ASSERT_EQ(Code(), 0) << Text();
    EXPECT_EQ(buffer[1], std::string("TtYy").find(c) != std::string::npos ? 1 : 0) << c;
    dbf::SKIP(1);
  }
  EXPECT_TRUE(dbf::dEOF());
}

TEST_F(RecordTest, ClearRecordBlanksByLayout) {
  Write("C.DBF",
        {{"NAME", 'C', 3}, {"WANN", 'D', 8}, {"X", 'N', 5, 2}, {"Y", 'N', 5}, {"OK", 'L', 1}},
        {{{"abc", "19910314", "1.25", "7", "T"}, true}});
  const uint16_t size = 1 + 4 + 11 + 6 + 4 + 1;
  std::vector<uint8_t> buffer(size);
  dbf::USE("c", buffer.data(), size);
  ASSERT_EQ(Code(), 0) << Text();
  struct Case {
    uint8_t format;
    bool century;
    const char* date;
  };
  for (const Case& c :
       {Case{5, false, "  .  .  "}, Case{0, false, "  /  /  "}, Case{3, false, "  -  -  "},
        Case{1, true, "    .  .  "}, Case{2, true, "  /  /    "}}) {
    runtime::state.lang.DateFormat = c.format;
    runtime::state.lang.Century = c.century;
    dbf::GO(1);
    dbf::ClearRecord();
    EXPECT_EQ(Code(), 0);
    SlotReader r(buffer.data());
    EXPECT_EQ(r.Byte(), 0);
    EXPECT_EQ(r.Text(3), "   ");
    EXPECT_EQ(r.Text(10), c.date);
    EXPECT_EQ(std::vector<uint8_t>(r.p, r.p + 6), std::vector<uint8_t>(6, 0));
    r.Real();
    EXPECT_EQ(r.Int(), 0);
    EXPECT_EQ(r.Byte(), 0);
  }
  // The raw record stays as read.
  EXPECT_EQ(dbf::CurrentWorkArea()->RawRecord[0], '*');
  EXPECT_EQ(dbf::CurrentWorkArea()->RawRecord[1], 'a');
}

TEST_F(RecordTest, NarrowDateFieldStaysInsideItsSlot) {
  // A date field shorter than eight characters still gets a date text, cut to
  // the room its slot has, and writes nothing beyond it.
  Write("K.DBF", {{"WANN", 'D', 4}, {"OK", 'L', 1}}, {{{"1991", "T"}}});
  std::vector<uint8_t> buffer(1 + 7 + 1 + 4, 0xEE);
  dbf::USE("k", buffer.data(), 1 + 7 + 1);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(buffer[1], 6);
  EXPECT_EQ(std::string(buffer.begin() + 2, buffer.begin() + 8), "  .  .");
  EXPECT_EQ(buffer[8], 1);
  EXPECT_EQ(buffer[9], 0xEE);
}

}  // namespace
}  // namespace dbf_test
