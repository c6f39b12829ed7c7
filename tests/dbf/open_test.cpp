// Work areas and opening files: names, aliases, buffers, headers, errors.
#include "dbf_test_support.h"
#include "runtime/runtime.h"
#include "support/case_names.h"

namespace dbf_test {
namespace {

const std::vector<Field> kFields = {{"NAME", 'C', 10}, {"MASSE", 'N', 8, 3}, {"ZAHL", 'N', 5}};
// 1 + 11 + 6 + 4
constexpr uint16_t kSize = 22;
const std::vector<Row> kRows = {{{"Ethanol", "46.069", "12"}}, {{"Wasser", "18.015", "3"}}};

using OpenTest = DbfTest;

TEST_F(OpenTest, SelectTakesAreasAndRefusesBadNumbers) {
  uint8_t buffer[kSize];
  Write("A.DBF", kFields, kRows);
  Write("B.DBF", kFields, kRows);
  dbf::Select(1);
  dbf::USE("a", buffer, kSize);
  dbf::Select(2);
  dbf::USE("b", buffer, kSize);
  ASSERT_EQ(Code(), 0) << Text();

  dbf::Select(0);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(runtime::state.registry.CurrentArea, 3);

  dbf::Select(31);
  EXPECT_EQ(Code(), 220);
  EXPECT_EQ(Text(), cp437("Ungültiger Arbeitsbereich = [Select(31)]"));
  EXPECT_EQ(runtime::state.registry.CurrentArea, 3);
  dbf::Select(30);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(runtime::state.registry.CurrentArea, 30);
}

TEST_F(OpenTest, SelectZeroWithAllThirtyInUse) {
  Write("T.DBF", kFields, kRows);
  // One file may be open only once: thirty copies of it under thirty names.
  for (int area = 1; area <= 30; ++area) {
    dbf_fixture::WriteBytes(Full("T" + std::to_string(area) + ".DBF"),
                            dbf_fixture::ReadBytes(Full("T.DBF")));
    dbf::Select(area);
    dbf::USE("T" + std::to_string(area) + ".DBF", nullptr, 0);
    ASSERT_EQ(Code(), 0) << Text();
  }
  dbf::Select(0);
  EXPECT_EQ(Code(), 220);
  EXPECT_EQ(Text(), "Kein Arbeitsbereich frei [Select(0)]");
  dbf::Select(12);
  dbf::USE("", nullptr, 0);
  dbf::Select(1);
  dbf::Select(0);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(runtime::state.registry.CurrentArea, 12);
}

struct NameCase {
  const char* given;
  const char* fileName;  // relative to the scratch directory
  const char* alias;
};

class UseNames : public DbfTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(UseNames, NormalisesNameAndAlias) {
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  Write("chst.dbf", kFields, kRows);
  Write("sub/data.dbf", kFields, kRows);
  uint8_t buffer[kSize];
  dbf::USE(GetParam().given, buffer, kSize);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(dbf::DbfName(), Full(GetParam().fileName));
  EXPECT_EQ(dbf::Alias(), GetParam().alias);
  EXPECT_EQ(dbf::RecNo(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UseNames,
    ::testing::Values(NameCase{"chst", "CHST.DBF", "CHST"},
                      NameCase{"   chst.dbf   ", "CHST.DBF", "CHST"},
                      NameCase{"CHST.DBF ALIAS STAMM", "CHST.DBF", "STAMM"},
                      NameCase{"chst   alias   stamm", "CHST.DBF", "STAMM"},
                      NameCase{"chst ALIAS STAMMDATENSATZ", "CHST.DBF", "STAMMDATEN"},
                      NameCase{"chst ALIAS AB CD", "CHST.DBF", "AB"},
                      NameCase{"sub/data", "sub/DATA.DBF", "DATA"},
                      NameCase{"./chst.dbf", "CHST.DBF", "CHST"}),
    [](const auto& info) { return test_support::Numbered(info.index, info.param.given); });

TEST_F(OpenTest, AbsoluteNameKeepsItsDirectory) {
  Write("chst.dbf", kFields, kRows);
  uint8_t buffer[kSize];
  dbf::USE(Full("chst"), buffer, kSize);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(dbf::DbfName(), Full("CHST.DBF"));
}

// A directory name in UTF-8, as the system gives it, shows in the error text
// in code page 437 like the rest of the text.
TEST_F(OpenTest, FileNameInTheErrorTextIsInTheProgramsCodePage) {
  std::filesystem::create_directories(Full("labor/müller"));
  dbf_fixture::WriteBytes(Full("labor/müller/CHST.DBF"), "no dBASE file");
  uint8_t buffer[kSize];
  dbf::USE("labor/müller/chst", buffer, kSize);
  EXPECT_EQ(Code(), 210);
  EXPECT_EQ(Text(), platform::FileNamesInCp437(Full("labor")) + cp437("/müller/CHST.DBF") +
                        " ist keine dBASE Datei.");
}

TEST_F(OpenTest, SameFileInSecondAreaWhateverCaseAndBlanks) {
  Write("chst.dbf", kFields, kRows);
  uint8_t buffer[kSize];
  dbf::Select(1);
  dbf::USE("CHST.DBF", buffer, kSize);
  ASSERT_EQ(Code(), 0) << Text();
  for (const char* again : {"chst", "  Chst.Dbf ", "CHST.DBF ALIAS OTHER", "./chst"}) {
    dbf::Select(2);
    dbf::USE(again, buffer, kSize);
    EXPECT_EQ(Code(), 214) << again;
    EXPECT_EQ(Text(), cp437("Datei: ") + Full("CHST.DBF") + cp437(" bereits benützt. [USE]"));
    EXPECT_EQ(dbf::DbfName(), "") << again;
  }
  // The same name again in its own area simply reopens it.
  dbf::Select(1);
  dbf::USE("chst", buffer, kSize);
  EXPECT_EQ(Code(), 0) << Text();
}

TEST_F(OpenTest, SameAliasInSecondAreaIsRefused) {
  Write("A.DBF", kFields, kRows);
  Write("B.DBF", kFields, kRows);
  uint8_t buffer[kSize];
  dbf::Select(1);
  dbf::USE("a alias X", buffer, kSize);
  dbf::Select(2);
  dbf::USE("b alias x", buffer, kSize);
  EXPECT_EQ(Code(), 220);
  EXPECT_EQ(Text(), cp437("Alias Name \"X\" bereits benützt. [USE]"));
  EXPECT_EQ(dbf::DbfName(), "");  // the area is left empty
  dbf::USE("b", buffer, kSize);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(dbf::Alias(), "B");
}

TEST_F(OpenTest, BufferOneByteTooSmall) {
  Write("T.DBF", kFields, kRows);
  uint8_t buffer[kSize];
  dbf::USE("t", buffer, kSize - 1);
  EXPECT_EQ(Code(), 216);
  EXPECT_EQ(Text(), cp437("Ungleiche Puffer- und Datensatzgröße der Datenbank: ") + Full("T.DBF") +
                        " [USE]\n\rRecord Size=22, Buffer Size=21");
  EXPECT_EQ(dbf::DbfName(), "");
}

TEST_F(OpenTest, BufferAndSizeMustComeTogether) {
  Write("T.DBF", kFields, kRows);
  uint8_t buffer[kSize];
  dbf::USE("t", buffer, 0);
  EXPECT_EQ(Code(), 220);
  EXPECT_EQ(Text(), cp437("Puffer ist NIL oder Größe ist Null beim Öffnen von T  [USE]"));
  dbf::USE("t", nullptr, kSize);
  EXPECT_EQ(Code(), 220);
  EXPECT_EQ(dbf::DbfName(), "");
  // Neither: the layer makes the buffer itself.
  dbf::USE("t", nullptr, 0);
  ASSERT_EQ(Code(), 0);
  dbf::WorkArea* area = dbf::CurrentWorkArea();
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->OwnBuffer);
  EXPECT_EQ(area->RecordBuffer, area->OwnBuffer.get());
  EXPECT_EQ(area->BufferSize, kSize);
  SlotReader r(area->RecordBuffer);
  r.Byte();
  EXPECT_EQ(r.Text(10), "Ethanol   ");
}

TEST_F(OpenTest, StorageVariantsAreNotAvailable) {
  dbf::USE("x linked list", nullptr, 0);
  EXPECT_EQ(Code(), 1101);
  EXPECT_EQ(Text(), "[USE(X LINKED LIST ,<@Buffer>,<size>)]");
  dbf::USE("x  virtual   file", nullptr, 0);
  EXPECT_EQ(Code(), 1101);
}

TEST_F(OpenTest, EmptyNameClosesTheArea) {
  Write("T.DBF", kFields, kRows);
  dbf::USE("t", nullptr, 0);
  ASSERT_EQ(dbf::DbfName(), Full("T.DBF"));
  dbf::USE("   ", nullptr, 0);
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(dbf::CurrentWorkArea(), nullptr);
  EXPECT_EQ(dbf::Alias(), "");
}

TEST_F(OpenTest, MissingFileGivesThePlatformCode) {
  dbf::USE("nirgends", nullptr, 0);
  EXPECT_EQ(Code(), 2);
  EXPECT_EQ(Text(), cp437("Fehler beim Öffnen von ") + Full("NIRGENDS.DBF") + " [OpenDbf]");
  dbf::USE("fehlt/nirgends", nullptr, 0);
  EXPECT_EQ(Code(), 3);
}

TEST_F(OpenTest, TypedRecordSizePerFieldType) {
  struct Case {
    dbf::FieldDescriptor field;
    uint32_t slot;
  };
  const Case cases[] = {
      {{"C", 'C', 255, 0, 1}, 256}, {{"C", 'C', 1, 0, 1}, 2},  {{"D", 'D', 8, 0, 1}, 11},
      {{"N", 'N', 10, 2, 1}, 6},    {{"N", 'N', 10, 0, 1}, 4}, {{"F", 'F', 12, 4, 1}, 6},
      {{"F", 'F', 12, 0, 1}, 4},    {{"M", 'M', 10, 0, 1}, 4}, {{"L", 'L', 1, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dbf::TypedRecordSize(&c.field, 1), 1 + c.slot) << c.field.Type << +c.field.Length;
  }
  dbf::FieldDescriptor wide[128];
  for (auto& f : wide) f = {"C", 'C', 255, 0, 1};
  EXPECT_EQ(dbf::TypedRecordSize(wide, 128), 1u + 128u * 256u);  // no narrowing
}

TEST_F(OpenTest, WideCharacterFieldNeedsFullSlot) {
  std::string text(255, 'x');
  text[254] = 'E';
  Write("W.DBF", {{"LANG", 'C', 255}, {"K", 'L', 1}}, {{{text, "T"}}});
  std::vector<uint8_t> buffer(1 + 256 + 1);
  dbf::USE("w", buffer.data(), static_cast<uint16_t>(buffer.size()));
  ASSERT_EQ(Code(), 0) << Text();
  SlotReader r(buffer.data());
  EXPECT_EQ(r.Byte(), 0);
  EXPECT_EQ(r.Text(255), text);
  EXPECT_EQ(r.Byte(), 1);
}

TEST_F(OpenTest, HeaderFieldsAndDescriptors) {
  HeaderOptions o;
  o.version = 0x83;
  o.year = 91;
  o.month = 3;
  o.day = 14;
  Write("M.DBF", {{"NAME", 'C', 10}, {"NOTIZ", 'M', 10}, {"WANN", 'D', 8}}, kRows, o);
  dbf::USE("m", nullptr, 0);
  ASSERT_EQ(Code(), 0) << Text();
  const dbf::WorkArea& a = *dbf::CurrentWorkArea();
  EXPECT_TRUE(a.HasMemo);
  EXPECT_EQ(a.Status, 1);
  EXPECT_EQ(a.LastUpdate, "03/14/91");
  EXPECT_EQ(a.HeaderLength, 32 + 3 * 32 + 1);
  EXPECT_EQ(a.RecordLength, 29);
  EXPECT_EQ(a.RecCount, 2);
  EXPECT_EQ(a.HeaderCopy[0], 0x83);
  EXPECT_EQ(a.HeaderCopy[4], 2);
  ASSERT_EQ(a.FieldCount, 3);
  EXPECT_EQ(a.Fields[0].FieldName, "NAME");
  EXPECT_EQ(a.Fields[1].Type, 'M');
  EXPECT_EQ(a.Fields[1].Offset, 11);
  EXPECT_EQ(a.Fields[2].Offset, 21);
  EXPECT_EQ(a.Fields[2].Length, 8);
  EXPECT_EQ(a.BufferSize, 1 + 11 + 4 + 11);
}

TEST_F(OpenTest, FieldNameIsCutAtTenCharacters) {
  std::string bytes = dbf_fixture::DbfImage({{"ABCDEFGHIJ", 'C', 3}}, {{{"abc"}}});
  bytes[32 + 10] = 'K';  // no zero byte within the eleven name bytes
  dbf_fixture::WriteBytes(Full("N.DBF"), bytes);
  dbf::USE("n", nullptr, 0);
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(dbf::CurrentWorkArea()->Fields[0].FieldName, "ABCDEFGHIJ");
}

// Year bytes of 100 and more (every file written since 2000) show the year
// modulo 100.
TEST_F(OpenTest, LastUpdateOfRecentFiles) {
  struct Case {
    int year, month, day;
    const char* text;
  };
  for (const Case& c : {Case{124, 3, 5, "03/05/24"}, Case{100, 1, 1, "01/01/00"},
                        Case{91, 12, 31, "12/31/91"}, Case{0, 7, 9, "07/09/00"}}) {
    HeaderOptions o;
    o.year = c.year;
    o.month = c.month;
    o.day = c.day;
    Write("D.DBF", kFields, kRows, o);
    dbf::USE("d", nullptr, 0);
    ASSERT_EQ(Code(), 0) << Text();
    EXPECT_EQ(dbf::CurrentWorkArea()->LastUpdate, c.text);
  }
}

TEST_F(OpenTest, LUpdateByDateFormatAndCentury) {
  struct Case {
    int year;
    uint8_t format;
    bool century;
    const char* text;
  };
  const Case cases[] = {
      {91, 5, false, "14.03.91"},   {91, 0, false, "03/14/91"},  {91, 1, false, "91.03.14"},
      {91, 2, false, "14/03/91"},   {91, 3, false, "14-03-91"},  {91, 4, false, "14.03.91"},
      {91, 6, false, "14.03.91"},   {91, 9, false, "14/03/91"},  {91, 5, true, "14.03.1991"},
      {91, 1, true, "1991.03.14"},  {124, 5, false, "14.03.24"}, {124, 5, true, "14.03.2024"},
      {124, 0, true, "03/14/2024"},
  };
  for (const Case& c : cases) {
    HeaderOptions o;
    o.year = c.year;
    Write("D.DBF", kFields, kRows, o);
    dbf::USE("d", nullptr, 0);
    runtime::state.lang.DateFormat = c.format;
    runtime::state.lang.Century = c.century;
    EXPECT_EQ(dbf::LUpdate(), c.text) << c.year << " " << +c.format << " " << c.century;
  }
}

TEST_F(OpenTest, EmptyFileOpensAtEnd) {
  Write("E.DBF", {{"NAME", 'C', 4}, {"WANN", 'D', 8}, {"N", 'N', 4, 1}, {"OK", 'L', 1}}, {});
  std::vector<uint8_t> buffer(1 + 5 + 11 + 6 + 1, 0xAA);
  dbf::USE("e", buffer.data(), static_cast<uint16_t>(buffer.size()));
  ASSERT_EQ(Code(), 0) << Text();
  EXPECT_EQ(dbf::RecNo(), 0);
  EXPECT_EQ(dbf::RecCount(), 0);
  EXPECT_TRUE(dbf::dEOF());
  EXPECT_TRUE(dbf::CurrentWorkArea()->AtBof);
  SlotReader r(buffer.data());
  EXPECT_EQ(r.Byte(), 0);
  EXPECT_EQ(r.Text(4), "    ");
  EXPECT_EQ(r.Text(10), "  .  .  ");
  EXPECT_EQ(r.Real(), 0.0);
  EXPECT_EQ(r.Byte(), 0);
  // The date slot's spare bytes are zero, not left as they were.
  EXPECT_EQ(buffer[1 + 5 + 9], 0);
}

TEST_F(OpenTest, DbaseTwoLayout) {
  // Version 2: count in bytes 1-2, date (month, day, year) in 3-5, record
  // length in 6-7, 16-byte descriptors from byte 8, a 521-byte header.
  std::string bytes(521, '\0');
  bytes[0] = 0x02;
  bytes[1] = 2;
  bytes[3] = 3;
  bytes[4] = 14;
  bytes[5] = 84;
  bytes[6] = 1 + 6 + 5;
  auto descriptor = [&](int at, const char* name, char type, int length, int decimals) {
    std::memcpy(&bytes[at], name, std::strlen(name));
    bytes[at + 11] = type;
    bytes[at + 12] = static_cast<char>(length);
    bytes[at + 15] = static_cast<char>(decimals);
  };
  descriptor(8, "NAME", 'C', 6, 0);
  descriptor(24, "WERT", 'N', 5, 1);
  bytes[40] = 0x0D;
  bytes += " Benzol 12.5";
  bytes += "*Toluol  -3 ";
  dbf_fixture::WriteBytes(Full("ALT.DBF"), bytes);
  uint8_t buffer[1 + 7 + 6];
  dbf::USE("alt", buffer, sizeof buffer);
  ASSERT_EQ(Code(), 0) << Text();
  const dbf::WorkArea& a = *dbf::CurrentWorkArea();
  EXPECT_EQ(a.HeaderLength, 521);
  EXPECT_EQ(a.RecCount, 2);
  EXPECT_EQ(a.LastUpdate, "03/14/84");
  ASSERT_EQ(a.FieldCount, 2);
  EXPECT_EQ(a.Fields[1].DecimalCount, 1);
  SlotReader r(buffer);
  EXPECT_EQ(r.Byte(), 0);
  EXPECT_EQ(r.Text(6), "Benzol");
  EXPECT_DOUBLE_EQ(r.Real(), 12.5);
  dbf::SKIP(1);
  SlotReader s(buffer);
  EXPECT_EQ(s.Byte(), 1);
  EXPECT_EQ(s.Text(6), "Toluol");
  EXPECT_EQ(s.Real(), 0.0);  // "  -3 " has a trailing blank
}

// Damaged and foreign headers: every one ends in an error, never in a read
// outside what was read.
struct BadHeader {
  const char* what;
  uint16_t code;
  void (*damage)(std::string& bytes);
};

class BadHeaders : public DbfTest, public ::testing::WithParamInterface<BadHeader> {};

TEST_P(BadHeaders, AreRefused) {
  std::string bytes = dbf_fixture::DbfImage(kFields, kRows);
  GetParam().damage(bytes);
  dbf_fixture::WriteBytes(Full("BAD.DBF"), bytes);
  uint8_t buffer[kSize];
  dbf::USE("bad", buffer, kSize);
  EXPECT_EQ(Code(), GetParam().code) << GetParam().what;
  if (GetParam().code == 210) {
    EXPECT_EQ(Text(), Full("BAD.DBF") + " ist keine dBASE Datei.");
  }
  EXPECT_EQ(dbf::CurrentWorkArea(), nullptr);
}

void SetU16(std::string& b, int at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadHeaders,
    ::testing::Values(
        BadHeader{"version 04h", 210, [](std::string& b) { b[0] = 0x04; }},
        BadHeader{"version 30h", 210, [](std::string& b) { b[0] = 0x30; }},
        BadHeader{"empty file", 210, [](std::string& b) { b.clear(); }},
        BadHeader{"shorter than 32 bytes", 210, [](std::string& b) { b.resize(20); }},
        BadHeader{"header cut short", 210, [](std::string& b) { b.resize(100); }},
        BadHeader{"header length past the file", 210,
                  [](std::string& b) { SetU16(b, 8, int(b.size()) + 10); }},
        BadHeader{"header length above 4130", 210, [](std::string& b) { SetU16(b, 8, 5000); }},
        BadHeader{"no terminator", 210, [](std::string& b) { b[32 + 3 * 32] = 'X'; }},
        BadHeader{"terminator past header length", 210,
                  [](std::string& b) { SetU16(b, 8, 32 + 3 * 32); }},
        BadHeader{"header length inside the first descriptor", 210,
                  [](std::string& b) { SetU16(b, 8, 40); }},
        BadHeader{"record length 0", 210, [](std::string& b) { SetU16(b, 10, 0); }},
        BadHeader{"record length smaller than the fields", 210,
                  [](std::string& b) { SetU16(b, 10, 23); }},
        BadHeader{"field longer than the record", 210, [](std::string& b) { b[32 + 16] = 40; }},
        BadHeader{"record count beyond 31 bits", 210,
                  [](std::string& b) { b[7] = static_cast<char>(0x80); }},
        BadHeader{"field type X", 211, [](std::string& b) { b[32 + 32 + 11] = 'X'; }},
        BadHeader{"field type zero", 211, [](std::string& b) { b[32 + 11] = 0; }}),
    [](const ::testing::TestParamInfo<BadHeader>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(*c) ? *c : '_';
      return name;
    });

TEST_F(OpenTest, UnknownFieldTypeText) {
  std::string bytes = dbf_fixture::DbfImage(kFields, kRows);
  bytes[32 + 32 + 11] = 'X';
  dbf_fixture::WriteBytes(Full("BAD.DBF"), bytes);
  dbf::USE("bad", nullptr, 0);
  EXPECT_EQ(Code(), 211);
  EXPECT_EQ(Text(), "Field: MASSE [X] in " + Full("BAD.DBF") + " is not a valid field type.");
}

TEST_F(OpenTest, MoreThan128FieldsAreRefused) {
  std::vector<Field> many;
  for (int i = 0; i < 129; ++i) many.push_back({"F" + std::to_string(i), 'C', 1});
  Write("VIEL.DBF", many, {});
  dbf::USE("viel", nullptr, 0);
  EXPECT_EQ(Code(), 210);
  many.pop_back();
  Write("VIEL.DBF", many, {{{"a"}}});
  dbf::USE("viel", nullptr, 0);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(dbf::CurrentWorkArea()->FieldCount, 128);
}

TEST_F(OpenTest, OperationsOnEmptyArea) {
  struct Case {
    const char* op;
    void (*call)();
  };
  const Case cases[] = {
      {"GoTop", [] { dbf::GoTop(); }},
      {"SKIP()", [] { dbf::SKIP(1); }},
      {"dEOF", [] { dbf::dEOF(); }},
      {"RecCount", [] { dbf::RecCount(); }},
      {"RecNo", [] { dbf::RecNo(); }},
      {"LUpdate", [] { dbf::LUpdate(); }},
      {"ClearRecord", [] { dbf::ClearRecord(); }},
  };
  dbf::Select(7);
  for (const Case& c : cases) {
    runtime::state.errors.ErrorCode = 0;
    c.call();
    EXPECT_EQ(Code(), 215) << c.op;
    EXPECT_EQ(Text(), cp437("Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [") + c.op +
                          "]  WorkArea = 7");
  }
  EXPECT_EQ(dbf::RecNo(), 0);
  EXPECT_EQ(dbf::RecCount(), 0);
  EXPECT_EQ(dbf::DbfName(), "");
  EXPECT_TRUE(dbf::CheckOpen("X"));
  EXPECT_FALSE(dbf::RecordVisible());
}

TEST_F(OpenTest, ShortOfMemory) {
  Write("T.DBF", kFields, kRows);
  // Enough for nothing: the record of the file cannot be had.
  platform::SetMemoryLimit(8);
  dbf::USE("t", nullptr, 0);
  EXPECT_EQ(Code(), 217);
  EXPECT_EQ(Text(), cp437("Speicher ungenügend zum Öffnen von ") + Full("T.DBF"));
  EXPECT_EQ(dbf::CurrentWorkArea(), nullptr);
  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
  std::size_t before = platform::MemAvail();
  dbf::USE("t", nullptr, 0);
  ASSERT_EQ(Code(), 0);
  EXPECT_LT(platform::MemAvail(), before);
  dbf::CloseDatabases();
  EXPECT_EQ(platform::MemAvail(), before);  // everything given back
}

TEST_F(OpenTest, ShortOfMemoryForTheAreaOrItsBuffer) {
  Write("T.DBF", kFields, kRows);
  std::size_t used = platform::kDefaultMemoryLimit - platform::MaxAvail();
  std::size_t header = 24 + 3 * sizeof(dbf::FieldDescriptor);
  platform::SetMemoryLimit(used + header + sizeof(dbf::WorkArea) - 1);
  dbf::USE("t", nullptr, 0);
  EXPECT_EQ(Code(), 217);
  EXPECT_EQ(Text(), "[USE(T,<@Buffer>,<size>)]");
  EXPECT_EQ(platform::MaxAvail(), header + sizeof(dbf::WorkArea) - 1);  // nothing kept

  platform::SetMemoryLimit(used + header + sizeof(dbf::WorkArea) + kSize - 1);
  dbf::USE("t", nullptr, 0);
  EXPECT_EQ(Code(), 217);
  EXPECT_EQ(Text(), "[USE(T,NIL,0)]");
  EXPECT_EQ(dbf::CurrentWorkArea(), nullptr);

  platform::SetMemoryLimit(used + header + sizeof(dbf::WorkArea) + kSize);
  dbf::USE("t", nullptr, 0);
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(platform::MaxAvail(), 0u);
}

TEST_F(OpenTest, CloseDatabasesClosesAllAndSelectsOne) {
  Write("A.DBF", kFields, kRows);
  Write("B.DBF", kFields, kRows);
  dbf::Select(4);
  dbf::USE("a", nullptr, 0);
  dbf::Select(30);
  dbf::USE("b", nullptr, 0);
  dbf::CloseDatabases();
  EXPECT_EQ(runtime::state.registry.CurrentArea, 1);
  for (int slot = 1; slot <= dbf::kAreaSlots; ++slot) {
    EXPECT_EQ(dbf::state.WorkAreaTable[slot].get(), nullptr) << slot;
  }
}

TEST_F(OpenTest, StartRegistersOperationsForTheIndexLayer) {
  const runtime::DataHooks& h = runtime::state.registry.data;
  EXPECT_TRUE(runtime::state.registry.DataLayerPresent);
  EXPECT_EQ(h.RecNo, &dbf::RecNo);
  EXPECT_EQ(h.RecCount, &dbf::RecCount);
  EXPECT_EQ(h.GO, &dbf::GO);
  EXPECT_EQ(h.DbfName, &dbf::DbfName);
  EXPECT_EQ(h.RecordVisible, &dbf::RecordVisible);
  EXPECT_EQ(h.SpinnerStep, &dbf::SpinnerStep);
  Write("A.DBF", kFields, kRows);
  dbf::USE("a", nullptr, 0);
  EXPECT_EQ(h.DbfName(), Full("A.DBF"));
  EXPECT_EQ(h.RecCount(), 2);
}

TEST_F(OpenTest, HaltClosesEveryArea) {
  Write("A.DBF", kFields, kRows);
  Write("B.DBF", kFields, kRows);
  dbf::Select(2);
  dbf::USE("a", nullptr, 0);
  runtime::state.registry.CurrentArea = 31;  // an internal slot
  dbf::USE("b", nullptr, 0);
  ASSERT_NE(dbf::state.WorkAreaTable[31].get(), nullptr);
  runtime::state.errors.HaltOnError = true;
  dbf::Select(2);
  try {
    dbf::Select(99);
    ADD_FAILURE() << "no halt";
  } catch (const platform::ProgramHalted& h) {
    EXPECT_EQ(h.code, 220);
  }
  EXPECT_EQ(dbf::state.WorkAreaTable[2].get(), nullptr);
  EXPECT_EQ(dbf::state.WorkAreaTable[31].get(), nullptr);
}

}  // namespace
}  // namespace dbf_test
