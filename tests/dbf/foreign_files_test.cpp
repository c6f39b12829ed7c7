// Files written by other programs: shapelib's dbfcreate and dbfadd, and the
// Python dbf module. They are the proof that real dBASE files read right.
#include <gmock/gmock.h>

#include <ctime>
#include <fstream>

#include "dbf_test_support.h"

namespace dbf_test {
namespace {

bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

std::string Python() {
  return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

using ForeignFiles = DbfTest;

TEST_F(ForeignFiles, ShapelibTools) {
  if (!Shell("command -v dbfcreate >/dev/null 2>&1 && command -v dbfadd >/dev/null 2>&1")) {
    FAIL() << "the shapelib tools (dbfcreate, dbfadd) are not installed";
  }
  ASSERT_TRUE(Shell("dbfcreate stoffe.dbf -s name 20 -n masse 10 2 -n anzahl 5 0"));
  ASSERT_TRUE(Shell("dbfadd stoffe.dbf 'Essigsaeure' 60.05 7"));
  ASSERT_TRUE(Shell("dbfadd stoffe.dbf '' -3.25 -12"));
  ASSERT_TRUE(Shell("dbfadd stoffe.dbf 'Kochsalz Natrium' 0 12345"));

  const uint16_t size = 1 + 21 + 6 + 4;
  std::vector<uint8_t> buffer(size);
  dbf::USE("stoffe", buffer.data(), size);
  ASSERT_EQ(Code(), 0) << Text();
  const dbf::WorkArea& a = *dbf::CurrentWorkArea();
  EXPECT_EQ(dbf::RecCount(), 3);
  ASSERT_EQ(a.FieldCount, 3);
  EXPECT_EQ(a.Fields[0].FieldName, "name");
  EXPECT_EQ(a.Fields[1].Type, 'N');
  EXPECT_EQ(a.Fields[1].DecimalCount, 2);
  EXPECT_EQ(a.Fields[2].Offset, 31);

  struct Expected {
    std::string name;
    double masse;
    int32_t anzahl;
  };
  const Expected rows[] = {
      {"Essigsaeure", 60.05, 7}, {"", -3.25, -12}, {"Kochsalz Natrium", 0, 12345}};
  for (const Expected& e : rows) {
    SlotReader r(buffer.data());
    EXPECT_EQ(r.Byte(), 0);
    EXPECT_EQ(r.Text(20), e.name + std::string(20 - e.name.size(), ' '));
    EXPECT_EQ(r.Real(), dbf::FromReal6(dbf::ToReal6(e.masse)));
    EXPECT_EQ(r.Int(), e.anzahl);
    dbf::SKIP(1);
    ASSERT_EQ(Code(), 0) << Text();
  }
  EXPECT_TRUE(dbf::dEOF());
}

TEST_F(ForeignFiles, PythonDbfModule) {
  if (!Shell(Python() + " -c 'import dbf' >/dev/null 2>&1")) {
    FAIL() << "python3-dbf is not installed";
  }
  {
    std::ofstream script("make.py");
    script << "import dbf, datetime\n"
              "t = dbf.Table('chem.dbf', 'name C(12); masse N(8,3); menge N(6,0); "
              "datum D; fest L; notiz M', dbf_type='db3')\n"
              "t.open(dbf.READ_WRITE)\n"
              "t.append(('Ethanol', 46.069, 12, datetime.date(1991, 3, 14), True, 'x'))\n"
              "t.append(('Wasser', -0.5, -3, None, False, ''))\n"
              "t.append(('', None, None, datetime.date(2024, 2, 29), None, None))\n"
              "dbf.delete(t[1])\n"
              "t.close()\n";
  }
  const std::time_t started = std::time(nullptr);
  ASSERT_TRUE(Shell(Python() + " make.py"));

  const uint16_t size = 1 + 13 + 6 + 4 + 11 + 1 + 4;
  std::vector<uint8_t> buffer(size);
  dbf::USE("chem.dbf alias chemie", buffer.data(), size);
  ASSERT_EQ(Code(), 0) << Text();
  const dbf::WorkArea& a = *dbf::CurrentWorkArea();
  EXPECT_TRUE(a.HasMemo);
  EXPECT_EQ(dbf::Alias(), "CHEMIE");
  EXPECT_EQ(dbf::RecCount(), 3);

  // The module dates the header today (the day the script started or, past a
  // midnight, now): a year byte of 100 and more.
  auto date = [](std::time_t t) {
    std::tm d = *std::localtime(&t);
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", d.tm_mon + 1, d.tm_mday, d.tm_year % 100);
    return std::string(text) + static_cast<char>(d.tm_year);
  };
  EXPECT_THAT(a.LastUpdate + static_cast<char>(a.HeaderCopy[1]),
              ::testing::AnyOf(date(started), date(std::time(nullptr))));

  struct Expected {
    uint8_t deleted;
    std::string name;
    double masse;
    int32_t menge;
    std::string datum;
    uint8_t fest;
  };
  const Expected rows[] = {
      {0, "Ethanol", 46.069, 12, "14.03.91", 1},
      {1, "Wasser", -0.5, -3, "  .  .  ", 0},
      {0, "", 0.0, 0, "29.02.24", 0},
  };
  int32_t lastMemo = 0;
  for (const Expected& e : rows) {
    SlotReader r(buffer.data());
    EXPECT_EQ(r.Byte(), e.deleted) << e.name;
    EXPECT_EQ(r.Text(12), e.name + std::string(12 - e.name.size(), ' '));
    EXPECT_EQ(r.Real(), dbf::FromReal6(dbf::ToReal6(e.masse))) << e.name;
    EXPECT_EQ(r.Int(), e.menge) << e.name;
    EXPECT_EQ(r.Text(10), e.datum) << e.name;
    EXPECT_EQ(r.Byte(), e.fest) << e.name;
    int32_t memo = r.Int();  // block numbers as the module assigns them
    EXPECT_GE(memo, lastMemo);
    lastMemo = memo;
    dbf::SKIP(1);
  }
  EXPECT_TRUE(dbf::dEOF());
}

}  // namespace
}  // namespace dbf_test
