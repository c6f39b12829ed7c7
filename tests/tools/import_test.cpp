// vorelis-import, run as the user runs it: CSV files in, dBASE files out.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "tool_run.h"

namespace {

using namespace tool_test;

const std::string kSubstanceHeader =
    "cas,formula,molar_mass,melting_point,boiling_point,density,vapour_pressure,"
    "odour_threshold,remark\n";

class ImportTest : public ToolTest {
 protected:
  Result Run(const std::vector<std::string>& args, const fs::path& cwd = {},
             const std::string& shell_prefix = {}) {
    return RunTool("vorelis-import", args, cwd, shell_prefix);
  }

  // Writes the two CSV files into the work directory and imports them into db.
  Result Import(const std::string& substances, const std::string& names) {
    WriteAll(work_ / "substances.csv", substances);
    WriteAll(work_ / "names.csv", names);
    return Run({"--dir", (work_ / "db").string(), (work_ / "substances.csv").string(),
                (work_ / "names.csv").string()});
  }
};

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = ReadAll(e.path());
  return files;
}

unsigned U16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// The typed record size the program computes from a field list: one byte
// for the deleted flag, a character field n + 1, a numeric field with
// decimals 6, without decimals 4.
int TypedRecordSize(const std::string& dbf) {
  int size = 1;
  for (std::size_t at = 32; at < dbf.size() && dbf[at] != '\x0D'; at += 32) {
    char type = dbf[at + 11];
    int length = static_cast<unsigned char>(dbf[at + 16]);
    int decimals = static_cast<unsigned char>(dbf[at + 17]);
    if (type == 'C')
      size += length + 1;
    else if (type == 'N')
      size += decimals > 0 ? 6 : 4;
    else
      return -1;
  }
  return size;
}

// The fields of record n (from 1) of a dBASE III file, cut by the descriptors.
std::vector<std::string> Record(const std::string& dbf, int n) {
  unsigned header = U16(dbf, 8), length = U16(dbf, 10);
  std::size_t at = header + (n - 1) * length;
  std::vector<std::string> fields{dbf.substr(at, 1)};
  std::size_t offset = at + 1;
  for (std::size_t d = 32; dbf[d] != '\x0D'; d += 32) {
    int width = static_cast<unsigned char>(dbf[d + 16]);
    fields.push_back(dbf.substr(offset, width));
    offset += width;
  }
  return fields;
}

bool HasDbfread() {
  return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
}

TEST_F(ImportTest, DemoDatabaseReadsBackFieldByFieldWithAnIndependentReader) {
  ASSERT_TRUE(HasDbfread()) << "python3-dbfread is not installed";
  fs::path db = work_ / "new" / "demo";  // not there yet: the tool creates it
  Result r =
      Run({"--dir", db.string(), kSource + "/demo/substances.csv", kSource + "/demo/names.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string cmd = "/usr/bin/python3 " + Quote(kSource + "/tests/tools/dbf_matches_csv.py") + " " +
                    Quote(db.string()) + " " + Quote(kSource + "/demo/substances.csv") + " " +
                    Quote(kSource + "/demo/names.csv") + " >" +
                    Quote((work_ / "cmp.txt").string()) + " 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << ReadAll(work_ / "cmp.txt");
  EXPECT_EQ(ReadAll(work_ / "cmp.txt"), "ok\n");
}

TEST_F(ImportTest, HeaderGivesTheProgramsRecordBuffersAndTodaysDate) {
  // The date of the run: of its start or, past a midnight, of its end.
  auto date = [](std::time_t t) {
    std::tm d = *std::localtime(&t);
    return std::string{static_cast<char>(d.tm_year), static_cast<char>(d.tm_mon + 1),
                       static_cast<char>(d.tm_mday)};
  };
  const std::string started = date(std::time(nullptr));
  Result r = Run({"--dir", (work_ / "db").string(), kSource + "/demo/substances.csv",
                  kSource + "/demo/names.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string ended = date(std::time(nullptr));
  struct Expect {
    const char* file;
    int typed_size;
    unsigned record_length;
  };
  for (const Expect& e : {Expect{"CHST.DBF", 273, 269}, Expect{"CHTR.DBF", 74, 72}}) {
    SCOPED_TRACE(e.file);
    std::string dbf = ReadAll(work_ / "db" / e.file);
    ASSERT_GT(dbf.size(), 64u);
    EXPECT_EQ(dbf[0], '\x03');
    EXPECT_THAT(dbf.substr(1, 3), ::testing::AnyOf(started, ended));
    EXPECT_EQ(TypedRecordSize(dbf), e.typed_size);
    unsigned records = static_cast<unsigned char>(dbf[4]) | U16(dbf, 5) << 8;
    unsigned header = U16(dbf, 8), length = U16(dbf, 10);
    EXPECT_EQ(length, e.record_length);
    EXPECT_EQ(dbf[header - 1], '\x0D');
    EXPECT_EQ(dbf.size(), header + records * length + 1);
    EXPECT_EQ(dbf.back(), '\x1A');
  }
}

// Quoting, line breaks inside fields, CRLF, a byte-order mark, umlauts, the
// order of the records: the bytes of the files as the program reads them.
TEST_F(ImportTest, CsvFieldsArriveAsStoredBytes) {
  std::string substances =
      "\xEF\xBB\xBF" + kSubstanceHeader +
      "7732-18-5,H2 O,\"18,015\",0,100,\"0,998\",23 (20),,\"Wasser, \"\"rein\"\"\r\nzweite "
      "Zeile\"\r\n"
      "64-17-5,C2 H6 O,46.0684,\"-114,1\",\"78,3\",\"0,789\",58 (20),\"1,9\",Weingeist °\r\n"
      "  50-00-0 ,C H2 O,30.03,-92,-19,,,,\n";
  std::string names =
      "cas,name\n"
      "64-17-5,Ethanol\n"
      "7732-18-5,Wasser\n"
      "64-17-5,\"Äthylalkohol\"\n"
      "50-00-0,\"Formaldehyd, \"\"Formalin\"\"\"\n"
      "64-17-5,Spiritus\n";
  Result r = Import(substances, names);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string chst = ReadAll(work_ / "db" / "CHST.DBF");
  std::string chtr = ReadAll(work_ / "db" / "CHTR.DBF");
  auto pad = [](std::string s, std::size_t n) { return s + std::string(n - s.size(), ' '); };

  std::vector<std::vector<std::string>> want_chst = {
      {" ", "    50-00-0", pad("C H2 O", 20), "    30.030", pad("-92", 8), pad("-19", 8),
       pad("", 6), pad("", 40), pad("", 15), pad("", 150)},
      {" ", "    64-17-5", pad("C2 H6 O", 20), "    46.068", pad("-114,1", 8), pad("78,3", 8),
       pad("0,789", 6), pad("58 (20)", 40), pad("1,9", 15), pad("Weingeist \xF8", 150)},
      {" ", "  7732-18-5", pad("H2 O", 20), "    18.015", pad("0", 8), pad("100", 8),
       pad("0,998", 6), pad("23 (20)", 40), pad("", 15),
       pad("Wasser, \"rein\" zweite Zeile", 150)}};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Record(chst, k + 1), want_chst[k]) << "record " << k + 1;

  std::vector<std::vector<std::string>> want_chtr = {
      {" ", "    50-00-0", pad("Formaldehyd, \"Formalin\"", 60)},
      {" ", "    64-17-5", pad("Ethanol", 60)},
      {" ", "    64-17-5", pad("\x8Ethylalkohol", 60)},
      {" ", "    64-17-5", pad("Spiritus", 60)},
      {" ", "  7732-18-5", pad("Wasser", 60)}};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(Record(chtr, k + 1), want_chtr[k]) << "record " << k + 1;
  EXPECT_EQ(static_cast<unsigned char>(chtr[4]), 5);
}

// Whatever order the file gives, the formula is stored as the formula search
// compares it, and the import says how many it changed.
TEST_F(ImportTest, FormulasAreWrittenInTheStoredFormAndCounted) {
  struct Row {
    const char* cas;
    const char* typed;
    const char* stored;
  } rows[] = {// In CAS order, as the records are written.
              {"64-17-5", "C2 H6 O", "C2 H6 O"}, {"1305-62-0", "Ca(OH)2", "H2 Ca O2"},
              {"7647-01-0", "Cl H", "H Cl"},     {"7647-14-5", "Cl Na", "Cl Na"},
              {"7732-18-5", "O H2", "H2 O"},     {"7758-99-8", "CuSO4\u00B75H2O", "H10 Cu O9 S"},
              {"7789-20-0", "D2O", "D2 O"}};
  std::string substances = kSubstanceHeader;
  for (const Row& r : rows) substances += std::string(r.cas) + "," + r.typed + ",,,,,,,\n";
  Result r = Import(substances, "cas,name\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "vorelis-import: 5 formulas put into the stored form (carbon, hydrogen, then the "
            "others alphabetically)\n");
  std::string chst = ReadAll(work_ / "db" / "CHST.DBF");
  for (int k = 0; k < int(std::size(rows)); ++k)
    EXPECT_EQ(Record(chst, k + 1)[2],
              std::string(rows[k].stored) + std::string(20 - std::strlen(rows[k].stored), ' '))
        << rows[k].typed;
  // Formulas already in that form give no line.
  r = Import(kSubstanceHeader + "64-17-5,C2 H6 O,,,,,,,\n7647-01-0,H Cl,,,,,,,\n", "cas,name\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(ImportTest, EmptyMolarMassIsStoredBlank) {
  Result r = Import(kSubstanceHeader + "7732-18-5,,,,,,,,\n", "cas,name\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string chst = ReadAll(work_ / "db" / "CHST.DBF");
  EXPECT_EQ(Record(chst, 1)[3], std::string(10, ' '));
  EXPECT_EQ(Record(chst, 1)[2], std::string(20, ' '));
  std::string chtr = ReadAll(work_ / "db" / "CHTR.DBF");
  EXPECT_EQ(chtr[4], 0);
  EXPECT_EQ(chtr.size(), U16(chtr, 8) + 1u);
}

struct BadInput {
  const char* what;
  std::string substances;  // rows after the header line
  std::string names;       // rows after the header line
  bool in_names;           // the file the message must name
  int line;
  const char* message;  // part of the message
};

TEST_F(ImportTest, BadInputIsReportedWithFileAndLineAndNothingIsWritten) {
  const std::string ethanol = "64-17-5,C2 H6 O,46.07,,,,,,\n";
  const std::string water = "7732-18-5,H2 O,18.02,,,,,,\n";
  std::string sixteen;
  for (int k = 1; k <= 16; ++k) sixteen += "64-17-5,Name " + std::to_string(k) + "\n";
  const std::vector<BadInput> cases = {
      {"CAS number without check digit", "64-17,C2 H6 O,46.07,,,,,,\n", "", false, 2, "malformed"},
      {"CAS number with a letter", ethanol + "67-6A-1,C3 H6 O,58.08,,,,,,\n", "", false, 3,
       "malformed"},
      {"CAS number whose first part is 0", "00-17-5,C2 H6 O,,,,,,,\n", "", false, 2,
       "its first part is 0"},
      {"wrong check digit", water + "64-17-6,C2 H6 O,46.07,,,,,,\n", "", false, 3,
       "wrong check digit (expected 5)"},
      {"CAS number too long for the key", "1234567-89-5,C,,,,,,,\n", "", false, 2,
       "more than 6 digits"},
      {"wrong check digit in the names", ethanol, "64-17-4,Ethanol\n", true, 2,
       "wrong check digit"},
      {"formula too long", "64-17-5,S10 O10 N10 Cl10 H20 C10,,,,,,,\n", "", false, 2,
       "formula 'S10 O10 N10 Cl10 H20 C10' is 24 characters long as stored "
       "('C10 H20 Cl10 N10 O10 S10'); the field holds 20"},
      {"formula with an unknown element", "64-17-5,C2 H6 Xy,,,,,,,\n", "", false, 2,
       "formula 'C2 H6 Xy': 'Xy' is not an element symbol"},
      {"formula in capitals only", "7647-14-5,NACL,,,,,,,\n", "", false, 2,
       "formula 'NACL': 'A' is not an element symbol (element symbols are case-sensitive"},
      {"formula with a charge", "14798-03-9,NH4+,,,,,,,\n", "", false, 2,
       "formula 'NH4+': a charge has no place in a formula"},
      {"name holding '|'", ethanol, "64-17-5,Ethanol\n64-17-5,Ethyl|alkohol\n", true, 3,
       "the name holds '|'"},
      {"unquoted decimal comma", "64-17-5,,,-114,1234,,,,,,\n", "", false, 2, "expected 9 fields"},
      {"melting point too long, quoted", "64-17-5,,,\"-114,1234\",,,,,\n", "", false, 2,
       "melting point is 9 characters long; the field holds 8"},
      {"density too long", "64-17-5,,,,,\"0,78934\",,,\n", "", false, 2, "density is 7"},
      {"remark too long", "64-17-5,,,,,,,," + std::string(151, 'x') + "\n", "", false, 2,
       "remark is 151 characters long; the field holds 150"},
      {"name too long", ethanol, "64-17-5," + std::string(61, 'n') + "\n", true, 2,
       "name is 61 characters long; the field holds 60"},
      {"character outside code page 437", ethanol, "64-17-5,Ethanol\n64-17-5,Spiritus €\n", true, 3,
       "no code-page-437 form"},
      {"not UTF-8", ethanol, "64-17-5,\xC4thanol\n", true, 2, "not valid UTF-8"},
      {"overlong slash", ethanol,
       "64-17-5,Ethanol\n64-17-5,a\xC0\xAF"
       "b\n",
       true, 3, "not valid UTF-8"},
      {"overlong in three bytes", ethanol, "64-17-5,\xE0\x80\xAFx\n", true, 2, "not valid UTF-8"},
      {"surrogate", ethanol, "64-17-5,x\xED\xA0\x80\n", true, 2, "not valid UTF-8"},
      {"above U+10FFFF", ethanol, "64-17-5,x\xF4\x90\x80\x80\n", true, 2, "not valid UTF-8"},
      {"cut sequence in the remark", "64-17-5,,,,,,,,x\xE2\x82\n", "", false, 2, "not valid UTF-8"},
      {"control character", ethanol, "64-17-5,\"Eth\tanol\"\n", true, 2, "control character"},
      {"name for an unknown substance", ethanol, "64-17-5,Ethanol\n67-64-1,Aceton\n", true, 3,
       "unknown CAS number 67-64-1"},
      {"duplicate substance", ethanol + water + "64-17-5,C2 H6 O,46.07,,,,,,\n", "", false, 4,
       "duplicate substance 64-17-5 (first given on line 2)"},
      {"more than 15 names", ethanol, sixteen, true, 17, "more than 15 names for 64-17-5"},
      {"the same name twice", ethanol, "64-17-5,Ethanol\n64-17-5,Ethanol\n", true, 3,
       "given twice"},
      {"empty name", ethanol, "64-17-5,\n", true, 2, "the name is empty"},
      {"molar mass not a number", "64-17-5,C2 H6 O,46.07g,,,,,,\n", "", false, 2, "not a number"},
      {"molar mass too large", "64-17-5,C2 H6 O,1234567,,,,,,\n", "", false, 2, "too large"},
      {"too few fields", "64-17-5,C2 H6 O,46.07\n", "", false, 2, "expected 9 fields, found 3"},
      {"quote inside an unquoted field", ethanol, "64-17-5,5\"-Nucleotid\n", true, 2,
       "quote inside an unquoted field"},
      {"text after a closing quote", ethanol, "64-17-5,\"Ethanol\"x\n", true, 2,
       "after the closing quote"},
      {"quote never closed", ethanol, "64-17-5,Ethanol\n64-17-5,\"Spiritus\n\n", true, 3,
       "not closed"},
      {"line count after a field with line breaks",
       "64-17-5,C2 H6 O,46.07,,,,,,\"drei\nZeilen\nlang\"\n7732-18-5,H2 O,18.02,,,,,,\n"
       "64-17-9,C2 H6 O,,,,,,,\n",
       "", false, 6, "wrong check digit"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path db = work_ / "db";
    fs::remove_all(db);
    fs::create_directories(db);
    WriteAll(db / "CHST.DBF", "earlier master data");
    WriteAll(db / "CHTR.DBF", "earlier names");
    WriteAll(db / "CHST.IND", "earlier index");
    WriteAll(db / "chtr.ind", "earlier index");
    auto before = Snapshot(db);
    Result r = Import(kSubstanceHeader + c.substances, "cas,name\n" + c.names);
    EXPECT_EQ(r.status, 1);
    std::string where = (work_ / (c.in_names ? "names.csv" : "substances.csv")).string() + ":" +
                        std::to_string(c.line) + ": ";
    EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(db), before);
  }
}

TEST_F(ImportTest, WrongHeaderIsReportedOnLineOne) {
  struct Case {
    std::string substances, names;
    bool in_names;
  };
  for (const Case& c :
       {Case{"cas,name\n64-17-5,Ethanol\n", "cas,name\n", false},
        Case{kSubstanceHeader, kSubstanceHeader, true}, Case{"", "cas,name\n", false}}) {
    Result r = Import(c.substances, c.names);
    EXPECT_EQ(r.status, 1);
    std::string file = (work_ / (c.in_names ? "names.csv" : "substances.csv")).string();
    EXPECT_NE(r.err.find(file + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.in_names ? "cas,name" : "cas,formula,molar_mass"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(work_ / "db"));
  }
}

TEST_F(ImportTest, EveryProblemIsListedNotOnlyTheFirst) {
  Result r = Import(kSubstanceHeader + "64-17-4,C2 H6 O,,,,,,,\n67-64-1,C3H6Q,,,,,,,\n",
                    "cas,name\n67-64-1,\"Aceton €\"\n");
  EXPECT_EQ(r.status, 1);
  for (const char* part : {"substances.csv:2: ", "substances.csv:3: ", "names.csv:2: "})
    EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
}

TEST_F(ImportTest, ReplacesAnEarlierDatabaseAndRemovesItsIndexFiles) {
  fs::path db = work_ / "db";
  fs::create_directories(db);
  for (const char* f : {"CHST.IND", "chtr.ind", "Chst.Ind", "chst.dbf", "CHTR.DBF", "other.txt"})
    WriteAll(db / f, "earlier");
  Result r =
      Import(kSubstanceHeader + "64-17-5,C2 H6 O,46.07,,,,,,\n", "cas,name\n64-17-5,Ethanol\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> left;
  for (const auto& [name, content] : Snapshot(db)) left.push_back(name);
  EXPECT_EQ(left, (std::vector<std::string>{"CHST.DBF", "CHTR.DBF", "other.txt"}));
  EXPECT_EQ(Record(ReadAll(db / "CHTR.DBF"), 1)[2], "Ethanol" + std::string(53, ' '));
}

// The file-size limit stops the write of the master data half-way: the
// earlier database stays as it was, and no temporary file is left behind.
TEST_F(ImportTest, FailedWriteLeavesTheEarlierDatabase) {
  fs::path db = work_ / "db";
  fs::create_directories(db);
  for (const char* f : {"CHST.DBF", "CHTR.DBF", "CHST.IND", "CHTR.IND"})
    WriteAll(db / f, std::string("earlier ") + f);
  auto before = Snapshot(db);
  Result r =
      Run({"--dir", db.string(), kSource + "/demo/substances.csv", kSource + "/demo/names.csv"}, {},
          "ulimit -f 8 && ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(db), before);
}

TEST_F(ImportTest, TargetThatIsNoDirectoryFailsWithoutWriting) {
  WriteAll(work_ / "db", "a file");
  Result r = Import(kSubstanceHeader + "64-17-5,C2 H6 O,46.07,,,,,,\n", "cas,name\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a directory"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(work_ / "db"), "a file");
}

TEST_F(ImportTest, CommandLineFollowsTheUsualConventions) {
  WriteAll(work_ / "s.csv", kSubstanceHeader + "64-17-5,C2 H6 O,46.07,,,,,,\n");
  WriteAll(work_ / "n.csv", "cas,name\n64-17-5,Ethanol\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    bool on_stdout;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, true, "Usage: vorelis-import [OPTION]... SUBSTANCES.csv NAMES.csv"},
      {{"--version"}, 0, true, "vorelis-import (VORELIS) "},
      {{}, 2, false, "Try 'vorelis-import --help' for more information."},
      {{"s.csv"}, 2, false, "missing NAMES.csv"},
      {{"s.csv", "n.csv", "x.csv"}, 2, false, "extra operand 'x.csv'"},
      {{"--frobnicate", "s.csv", "n.csv"}, 2, false, "unrecognized option '--frobnicate'"},
      {{"s.csv", "n.csv", "--dir"}, 2, false, "option '--dir' requires an argument"},
      {{"s.csv", "n.csv", "-d"}, 2, false, "option '-d' requires an argument"},
      {{"-x", "s.csv", "n.csv"}, 2, false, "invalid option -- 'x'"},
      {{"--help=all"}, 2, false, "option '--help' doesn't allow an argument"},
      {{"--vers"}, 0, true, "vorelis-import (VORELIS) "},
      {{"--", "-s.csv", "n.csv"}, 1, false, "cannot open -s.csv"},
      {{"absent.csv", "n.csv"}, 1, false, "cannot open absent.csv"},
      {{"--dir=a", "s.csv", "n.csv"}, 0, false, ""},
      {{"-d", "b", "s.csv", "n.csv"}, 0, false, ""},
      {{"-qd", "c", "s.csv", "n.csv"}, 0, false, ""},
      {{"s.csv", "--quiet", "n.csv"}, 0, false, ""},
      {{"--quiet=yes", "s.csv", "n.csv"}, 2, false, "option '--quiet' doesn't allow an argument"},
      {{"s.csv", "n.csv"}, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0]);
    Result r = Run(c.args, work_);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string& stream = c.on_stdout ? r.out : r.err;
    EXPECT_NE(stream.find(c.text), std::string::npos) << stream;
    if (c.status == 0 && !c.on_stdout) {
      EXPECT_EQ(r.err, "");
    }
  }
  EXPECT_TRUE(fs::exists(work_ / "a" / "CHST.DBF"));
  EXPECT_TRUE(fs::exists(work_ / "b" / "CHTR.DBF"));
  EXPECT_TRUE(fs::exists(work_ / "c" / "CHTR.DBF"));
  EXPECT_TRUE(fs::exists(work_ / "CHST.DBF"));
}

}  // namespace

namespace {

TEST_F(ImportTest, EveryErrorIsListedAlsoAfterACsvSyntaxError) {
  const std::string substances = kSubstanceHeader +
                                 "64-17-5,C2 H6 O,46.07,,,,,,\n"      // 2
                                 "64-17-4,C2 H6 O,46.07,,,,,,\n"      // 3: check digit
                                 "7732-18-5,H2 O,18\"02,,,,,,\n"      // 4: stray quote
                                 "50-00-0,\"C H2 O\"x,30.03,,,,,,\n"  // 5: after the quote
                                 "71-43-2,C6 H6,78.11,,,,,,,\n"       // 6: a field too many
                                 "67-64-1,\"C3 H6 O,58.08,,,,,,\n"    // 7: quote left open
                                 "67-64,C3 H6 O,58.08,,,,,,\n";       // 8: no check digit
  const std::string names = "cas,name\n64-17-5,Ethanol\n64-17-5,\"Sprit\n";
  Result r = Import(substances, names);
  EXPECT_EQ(r.status, 1);
  const std::string s = (work_ / "substances.csv").string(), n = (work_ / "names.csv").string();
  const std::vector<std::string> expected = {
      "vorelis-import: " + s + ":3: CAS number '64-17-4' has a wrong check digit (expected 5)",
      "vorelis-import: " + s + ":4: quote inside an unquoted field",
      "vorelis-import: " + s + ":5: unexpected character after the closing quote of a field",
      "vorelis-import: " + s + ":6: expected 9 fields, found 10",
      "vorelis-import: " + s + ":7: quoted field is not closed",
      "vorelis-import: " + s + ":8: CAS number '67-64' is malformed",
      "vorelis-import: " + n + ":3: quoted field is not closed",
      "vorelis-import: 7 errors, nothing written"};
  std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), expected.size()) << r.err;
  for (std::size_t k = 0; k < lines.size(); ++k)
    EXPECT_EQ(lines[k].substr(0, expected[k].size()), expected[k]) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "db"));
}

TEST_F(ImportTest, ControlBytesOfTheInputReachTheTerminalOnlyEscaped) {
  const std::string substances = kSubstanceHeader +
                                 "\x1B]0;owned\x07,C2 H6 O,46.07,,,,,,\n"
                                 "64-17-5,C2 H6 O,1\x1B[2J,,,,,,\n"
                                 "67-64-1,C3 H6 O,\xC2\x9B"
                                 "31m,,,,,,\n"
                                 "71-43-2,\xC2\x9B"
                                 "31m,,,,,,,\n";
  Result r = Import(substances, "cas,name\n");
  EXPECT_EQ(r.status, 1);
  for (char c : r.err)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20)
        << "raw control byte in " << r.err;
  EXPECT_EQ(r.err.find("\xC2\x9B"), std::string::npos) << r.err;
  for (const char* shown :
       {"CAS number '\\x1B]0;owned\\x07' is malformed", "molar mass '1\\x1B[2J' is not a number",
        "molar mass '\\u009B31m' is not a number",
        "formula '\\u009B31m': a character at position 1 has no place in a formula"})
    EXPECT_NE(r.err.find(shown), std::string::npos) << shown << "\n" << r.err;
}

TEST_F(ImportTest, DirectoryGivenAsACsvFile) {
  fs::create_directories(work_ / "folder.csv");
  WriteAll(work_ / "names.csv", "cas,name\n");
  Result r = Run({"--dir", (work_ / "db").string(), (work_ / "folder.csv").string(),
                  (work_ / "names.csv").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vorelis-import: " + (work_ / "folder.csv").string() +
                       " is a directory, not a CSV file\n");
}

TEST_F(ImportTest, LeftoversOfAKilledImportGoAndThoseOfARunningOneStay) {
  fs::create_directories(work_ / "db");
  WriteAll(work_ / "db" / ".vorelis-import-Ab12Cd", "left by a killed import");
  WriteAll(work_ / "db" / ".vorelis-import-keep", "not a name the import makes");
  // A running import holds a lock on its file; this test stands in for it.
  const fs::path running = work_ / "db" / ".vorelis-import-Zz99Yy";
  WriteAll(running, "being written");
  int fd = open(running.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  fs::create_symlink(work_ / "target", work_ / "db" / ".vorelis-import-Sy1ink");
  WriteAll(work_ / "target", "the link's target");

  Result r = Import(kSubstanceHeader + "64-17-5,C2 H6 O,46.07,,,,,,\n", "cas,name\n");
  close(fd);
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(work_ / "db")) left.insert(e.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"CHST.DBF", "CHTR.DBF", ".vorelis-import-keep",
                                         ".vorelis-import-Zz99Yy", ".vorelis-import-Sy1ink"}));
  EXPECT_EQ(ReadAll(work_ / "target"), "the link's target");
}

TEST_F(ImportTest, ARecordOfAMillionFieldsIsOneError) {
  Result r = Import(kSubstanceHeader, "cas,name\n64-17-5" + std::string(1000000, ',') + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("names.csv:2: expected 2 fields, found 1000001"), std::string::npos)
      << r.err.substr(0, 500);
}

// A CAS number in the typed form with its check digit.
std::string TypedCas(int first, int middle) {
  std::string digits = std::to_string(first) + (middle < 10 ? "0" : "") + std::to_string(middle);
  int sum = 0;
  for (std::size_t k = 0; k < digits.size(); ++k)
    sum += (digits[digits.size() - 1 - k] - '0') * static_cast<int>(k + 1);
  return digits.substr(0, digits.size() - 2) + "-" + digits.substr(digits.size() - 2) + "-" +
         std::to_string(sum % 10);
}

struct PausedRun {
  std::string output;  // standard error (and output) as the tool wrote it
  int status = -1;
};

// Runs the import of a name table of 30,000 rows that pauses once it has
// opened the table (the tests' pause point, preloaded) until the run has
// taken longer than the second after which a terminal shows progress: on a
// terminal of its own (a pty) or with its output to a file.
PausedRun RunPaused(const fs::path& work, bool terminal, const std::vector<std::string>& options) {
  constexpr int kSubstances = 2000;
  std::string substances = kSubstanceHeader;
  for (int k = 0; k < kSubstances; ++k) substances += TypedCas(100 + k, 10) + ",,,,,,,,\n";
  WriteAll(work / "s.csv", substances);
  std::string names = "cas,name\n";
  for (int k = 0; k < kSubstances * 15; ++k)
    names += TypedCas(100 + k % kSubstances, 10) + ",Name " + std::to_string(k) + "\n";
  WriteAll(work / "n.csv", names);
  const fs::path pause = work / "pause", log = work / "log.txt";
  std::vector<std::string> args = {kToolDir + "vorelis-import"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("--dir");
  for (const char* a : {"db", "s.csv", "n.csv"}) args.push_back((work / a).string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  PausedRun run;
  int master = -1;
  pid_t pid = terminal ? forkpty(&master, nullptr, nullptr, nullptr) : fork();
  if (pid == 0) {
    if (!terminal) {
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
    }
    setenv("LD_PRELOAD", VORELIS_BINARY_DIR "/libvorelis_test_pause.so", 1);
    setenv("VORELIS_TEST_PAUSE", "after-open n.csv 1", 1);
    setenv("VORELIS_TEST_PAUSE_FILE", pause.c_str(), 1);
    // Loaded before a sanitizer's runtime, which would refuse to start otherwise.
    const char* asan = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS",
           (std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0")
               .c_str(),
           1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Reads what the tool wrote to its terminal for up to timeout_ms; false at
  // its end (EOF or EIO once it has ended).
  auto read_terminal = [&](int timeout_ms) {
    if (master < 0) {  // nothing to read: only the pause between two looks
      poll(nullptr, 0, timeout_ms);
      return true;
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    run.output.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!fs::exists(pause) && Clock::now() < deadline) read_terminal(20);
  EXPECT_TRUE(fs::exists(pause)) << "the tool did not pause in its name table";
  // The tool's run began before it paused: past this, it has taken longer.
  const auto release = Clock::now() + std::chrono::milliseconds(1500);
  while (Clock::now() < release) read_terminal(20);
  fs::remove(pause);
  while (master >= 0 && read_terminal(60000)) {
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (master >= 0) close(master);
  if (!terminal) run.output = ReadAll(log);
  return run;
}

TEST_F(ImportTest, ALongImportShowsItsProgressOnATerminal) {
  PausedRun run = RunPaused(work_, true, {});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("vorelis-import: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" rows read ("), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" per second)"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(work_ / "db" / "CHTR.DBF"));
}

// Past the second after which a terminal would show progress, the tool is
// still at work: it has paused in its name table.
TEST_F(ImportTest, NoProgressWhenQuietOrNotOnATerminal) {
  struct Case {
    bool terminal;
    std::vector<std::string> options;
  };
  const Case cases[] = {{true, {"--quiet"}}, {true, {"-q"}}, {false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal ? c.options[0] : "not a terminal");
    fs::remove_all(work_ / "fed");
    fs::create_directories(work_ / "fed");
    PausedRun run = RunPaused(work_ / "fed", c.terminal, c.options);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
