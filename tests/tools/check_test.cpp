// vorelis-check on a sound database and on damaged ones, one fault each: the
// data files as vorelis-import writes them and the index files as the
// program's index layer builds them, then changed byte by byte.
#include <cstring>
#include <functional>

#include "app/layout.h"
#include "dbf/dbf.h"
#include "index/format.h"
#include "index/index.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"
#include "text.h"
#include "tool_run.h"

namespace {

using namespace tool_test;

constexpr std::size_t kChstHeader = app::FileHeaderLength(app::kChstLayout),
                      kChstRecord = app::FileRecordLength(app::kChstLayout);
constexpr std::size_t kChtrHeader = app::FileHeaderLength(app::kChtrLayout),
                      kChtrRecord = app::FileRecordLength(app::kChtrLayout);

// The first field of the current record: the CAS number, as the program's
// key functions give it.
std::string CasKey() {
  const uint8_t* slot = dbf::CurrentWorkArea()->RecordBuffer + 1;
  return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

// Builds CHST.IND and CHTR.IND in dir with the program's index layer.
void BuildIndexes(const fs::path& dir) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  platform::ClearExitHandlers();
  runtime::Start();
  runtime::state.errors.HaltOnError = false;
  dbf::Start();
  idx::Start();
  for (const char* name : {"CHST", "CHTR"}) {
    dbf::Select(1);
    dbf::USE(std::string(name) + ".DBF", nullptr, 0);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    idx::Index_On(CasKey, name);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    dbf::CloseDatabases();
  }
  ASSERT_EQ(chdir(saved), 0);
}

void Put32(std::string& bytes, std::size_t at, int32_t value) {
  for (int k = 0; k < 4; ++k)
    bytes[at + k] = static_cast<char>((uint32_t(value) >> (8 * k)) & 0xFF);
}
int32_t Get32(const std::string& bytes, std::size_t at) {
  return idx::GetLong(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}

// The stored bytes of a field of record r (from 1).
std::size_t ChstAt(int r, std::size_t offset) {
  return kChstHeader + std::size_t(r - 1) * kChstRecord + offset;
}
std::size_t ChtrAt(int r, std::size_t offset) {
  return kChtrHeader + std::size_t(r - 1) * kChtrRecord + offset;
}

class CheckTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    db_ = work_ / "db";
    ImportDemo(db_);
  }
  Result Check(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = extra;
    args.push_back(db_.string());
    return RunTool("vorelis-check", args);
  }
  fs::path db_;
};

TEST_F(CheckTest, SoundDatabasesPassWithAndWithoutIndexFiles) {
  Result r = Check();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  BuildIndexes(db_);
  ASSERT_TRUE(fs::exists(db_ / "CHTR.IND"));
  r = Check();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  // Run in the directory itself, the files are named without it.
  fs::path generated = work_ / "generated";
  Generate(generated, 3000, 20000);
  BuildIndexes(generated);
  r = RunTool("vorelis-check", {}, generated);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

// Formulas in the stored order pass, with and without carbon, and deuterium
// and tritium are element symbols.
TEST_F(CheckTest, FormulasOfTheStoredFormPass) {
  const std::string chst = ReadAll(db_ / "CHST.DBF");
  for (const char* formula : {"D2 O", "H O T", "C Cl3 D", "H Cl", "H2 Ca O2", "Cl Na", "H2 O"}) {
    SCOPED_TRACE(formula);
    std::string changed = chst;
    changed.replace(ChstAt(2, 12), 20,
                    std::string(formula) + std::string(20 - std::strlen(formula), ' '));
    WriteAll(db_ / "CHST.DBF", changed);
    Result r = Check();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
  }
}

// The four files of a database, changed in memory before they are written.
struct Files {
  std::string chst, chtr, chst_ind, chtr_ind;
  bool keep_indexes = false;  // the data-file faults are checked without them
};

uint32_t Count(const std::string& dbf) {
  return static_cast<uint32_t>(Get32(dbf, 4));
}

// Appends a record (all fields, without the deleted flag) to a data file.
void Append(std::string& dbf, std::size_t header, const std::string& fields) {
  uint32_t n = Count(dbf);
  dbf.insert(header + n * (fields.size() + 1), " " + fields);
  Put32(dbf, 4, static_cast<int32_t>(n + 1));
}

std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

std::string Trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A node of an index without children.
int32_t Leaf(const std::string& ind) {
  const std::size_t r = 21 + 11;
  for (std::size_t n = 1; (n + 1) * r <= ind.size(); ++n)
    if (Get32(ind, n * r + idx::kNodeLeft) == 0 && Get32(ind, n * r + idx::kNodeRight) == 0)
      return static_cast<int32_t>(n);
  return 0;
}

// The node of the first entry in key order.
int32_t FirstNode(const std::string& ind) {
  int32_t first = Get32(ind, idx::kHeaderFirst);
  for (std::size_t n = 1; (n + 1) * 32 <= ind.size(); ++n)
    if (Get32(ind, n * 32 + idx::kNodeRecord) == first) return static_cast<int32_t>(n);
  return 0;
}

struct Damage {
  const char* what;
  std::function<void(Files&)> change;
  // Every line of the output for the sound files given.
  std::function<std::vector<std::string>(const Files&)> expected;
};

TEST_F(CheckTest, EachFaultIsReportedWithItsFileAndRecord) {
  BuildIndexes(db_);
  const Files sound{ReadAll(db_ / "CHST.DBF"), ReadAll(db_ / "CHTR.DBF"), ReadAll(db_ / "CHST.IND"),
                    ReadAll(db_ / "CHTR.IND")};
  const uint32_t names = Count(sound.chtr), substances = Count(sound.chst);
  auto chtr_cas = [](const Files& f, int r) { return f.chtr.substr(ChtrAt(r, 1), 11); };
  auto chst_cas = [](const Files& f, int r) { return f.chst.substr(ChstAt(r, 1), 11); };
  const std::string n = std::to_string(names);
  const Damage cases[] = {
      {"fields in another order",
       [](Files& f) {
         std::string cas = f.chtr.substr(32, 32);
         f.chtr.replace(32, 32, f.chtr.substr(64, 32));
         f.chtr.replace(64, 32, cas);
       },
       [](const Files&) {
         return std::vector<std::string>{
             "CHTR.DBF: field 1 (NAME) is a text of width 60, expected a text of width 11 (CASNR)",
             "CHTR.DBF: field 2 (CASNR) is a text of width 11, expected a text of width 60 "
             "(NAME)"};
       }},
      {"molar mass without decimals", [](Files& f) { f.chst[32 + 2 * 32 + 17] = 0; },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.DBF: field 3 (MOLMASSE) is a number of width 10 with 0 decimals, expected a "
             "number with decimals (MOLMASSE)"};
       }},
      {"record missing at the end",
       [](Files& f) { f.chtr.resize(kChtrHeader + (Count(f.chtr) - 1) * kChtrRecord + 30); },
       [&](const Files&) {
         return std::vector<std::string>{"CHTR.DBF: the header counts " + n +
                                         " records, the file holds " + std::to_string(names - 1) +
                                         " and 30 bytes of the next"};
       }},
      {"file cut short: the records left are checked",
       [](Files& f) {
         f.chtr[ChtrAt(2, 0)] = '*';
         f.chtr.resize(kChtrHeader + 3 * kChtrRecord);
       },
       [&](const Files&) {
         return std::vector<std::string>{
             "CHTR.DBF: the header counts " + n + " records, the file holds 3",
             "CHTR.DBF:2: the record is marked deleted (VORELIS shows it all the same)"};
       }},
      {"bytes after the end mark", [](Files& f) { f.chtr += "abc"; },
       [](const Files&) {
         return std::vector<std::string>{"CHTR.DBF: 3 bytes after the end mark 1Ah"};
       }},
      {"end mark missing", [](Files& f) { f.chst.pop_back(); },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.DBF: the end mark 1Ah after the last record is missing"};
       }},
      {"another byte in place of the end mark", [](Files& f) { f.chst.back() = '\0'; },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.DBF: the end mark 1Ah after the last record is missing",
             "CHST.DBF: 1 byte after the last record"};
       }},
      {"a record the header does not count",
       [](Files& f) { Put32(f.chtr, 4, static_cast<int32_t>(Count(f.chtr) - 1)); },
       [&](const Files&) {
         return std::vector<std::string>{
             "CHTR.DBF: the header counts " + std::to_string(names - 1) +
                 " records, the size of the file gives " + n,
             "CHTR.DBF: the end mark 1Ah after the last record is missing",
             "CHTR.DBF: " + std::to_string(kChtrRecord + 1) + " bytes after the last record"};
       }},
      {"CAS number left-aligned",
       [&](Files& f) { f.chtr.replace(ChtrAt(3, 1), 11, Padded(Trimmed(chtr_cas(f, 3)), 11)); },
       [&](const Files& f) {
         return std::vector<std::string>{"CHTR.DBF:3: CAS number '" +
                                         Padded(Trimmed(chtr_cas(f, 3)), 11) +
                                         "' is not right-aligned in the 11-character form"};
       }},
      {"wrong check digit",
       [&](Files& f) {
         f.chtr[ChtrAt(3, 11)] = f.chtr[ChtrAt(3, 11)] == '9' ? '0' : f.chtr[ChtrAt(3, 11)] + 1;
       },
       [&](const Files& f) {
         std::string wrong = chtr_cas(f, 3);
         wrong[10] = wrong[10] == '9' ? '0' : static_cast<char>(wrong[10] + 1);
         return std::vector<std::string>{"CHTR.DBF:3: CAS number '" + wrong +
                                         "' has a wrong check digit (expected " +
                                         chtr_cas(f, 3).substr(10) + ")"};
       }},
      {"substance twice",
       [&](Files& f) { Append(f.chst, kChstHeader, f.chst.substr(ChstAt(1, 1), kChstRecord - 1)); },
       [&](const Files& f) {
         return std::vector<std::string>{"CHST.DBF:" + std::to_string(substances + 1) +
                                         ": substance " + Trimmed(chst_cas(f, 1)) +
                                         " is given twice (first in record 1)"};
       }},
      {"name of a substance that is not there",
       [](Files& f) { Append(f.chtr, kChtrHeader, "999999-99-4" + Padded("Unbekannt", 60)); },
       [&](const Files&) {
         return std::vector<std::string>{
             "CHTR.DBF:" + std::to_string(names + 1) +
             ": name for the CAS number 999999-99-4, which CHST.DBF does not hold"};
       }},
      {"sixteen names",
       [&](Files& f) {
         for (int k = 0; k < 16; ++k)
           Append(f.chtr, kChtrHeader, chst_cas(f, 1) + Padded("Name " + std::to_string(k), 60));
       },
       [&](const Files& f) {
         // The substance's own names come first in the file.
         int own = 0;
         for (uint32_t r = 1; r <= names; ++r) own += chtr_cas(f, int(r)) == chst_cas(f, 1);
         return std::vector<std::string>{"CHTR.DBF:" + std::to_string(names + 16 - own) +
                                         ": more than 15 names for " + Trimmed(chst_cas(f, 1)) +
                                         " (VORELIS shows the first 15)"};
       }},
      {"formula out of order",
       [](Files& f) { f.chst.replace(ChstAt(2, 12), 20, Padded("H6 C2 O", 20)); },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.DBF:2: formula 'H6 C2 O': the elements are out of order (write 'C2 H6 O': "
             "carbon, hydrogen, then the others alphabetically)"};
       }},
      {"formula without carbon in the order of other tables (hydrogen not first)",
       [](Files& f) { f.chst.replace(ChstAt(3, 12), 20, Padded("Ca H2 O2", 20)); },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.DBF:3: formula 'Ca H2 O2': the elements are out of order (write 'H2 Ca O2': "
             "carbon, hydrogen, then the others alphabetically)"};
       }},
      {"formula with an unknown symbol",
       [](Files& f) { f.chst.replace(ChstAt(2, 12), 20, Padded("C2 H6 Q", 20)); },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.DBF:2: formula 'C2 H6 Q': 'Q' is not an element symbol"};
       }},
      {"name holding '|'", [](Files& f) { f.chtr[ChtrAt(2, 13)] = '|'; },
       [](const Files& f) {
         return std::vector<std::string>{
             "CHTR.DBF:2: the name '" +
             Trimmed(f.chtr.substr(ChtrAt(2, 12), 60)).replace(1, 1, "|") +
             "' holds '|', which separates the names in the output "
             "of a query"};
       }},
      {"control byte in a name", [](Files& f) { f.chtr[ChtrAt(2, 12)] = '\x1B'; },
       [](const Files& f) {
         std::string name = Trimmed(f.chtr.substr(ChtrAt(2, 13), 59));
         return std::vector<std::string>{"CHTR.DBF:2: control byte 1Bh in NAME '\\x1B" +
                                         dbtools::ShowCp437(name) + "'"};
       }},
      {"deleted record", [](Files& f) { f.chtr[ChtrAt(4, 0)] = '*'; },
       [](const Files&) {
         return std::vector<std::string>{
             "CHTR.DBF:4: the record is marked deleted (VORELIS shows it all the same)"};
       }},
      {"molar mass that is no number",
       [](Files& f) { f.chst.replace(ChstAt(3, 32), 10, "    12,5 g"); },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.DBF:3: molar mass '    12,5 g' is not a number like 46.070"};
       }},
      {"molar mass 0", [](Files& f) { f.chst.replace(ChstAt(3, 32), 10, "     0.000"); },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.DBF:3: molar mass '     0.000' is 0 (leave the field blank when it is not "
             "known)"};
       }},
      {"empty name", [](Files& f) { f.chtr.replace(ChtrAt(5, 12), 60, std::string(60, ' ')); },
       [](const Files&) { return std::vector<std::string>{"CHTR.DBF:5: the name is empty"}; }},
      {"index of another record count",
       [](Files& f) {
         f.keep_indexes = true;
         Put32(f.chtr_ind, idx::kHeaderCount, Get32(f.chtr_ind, idx::kHeaderCount) - 1);
       },
       [&](const Files&) {
         return std::vector<std::string>{"CHTR.IND: the index covers " + std::to_string(names - 1) +
                                         " records, CHTR.DBF holds " + n};
       }},
      {"index of another program",
       [](Files& f) {
         f.keep_indexes = true;
         f.chst_ind[1] = 'X';
       },
       [](const Files&) {
         return std::vector<std::string>{
             "CHST.IND: not an index file of VORELIS (wrong signature)"};
       }},
      {"wrong first record in the index header",
       [](Files& f) {
         f.keep_indexes = true;
         Put32(f.chst_ind, idx::kHeaderFirst, 2);
       },
       [&](const Files&) {
         return std::vector<std::string>{
             "CHST.IND: the header names records 2 and " + std::to_string(substances) +
             " as first and last, the tree gives 1 and " + std::to_string(substances)};
       }},
      {"broken parent link",
       [](Files& f) {
         f.keep_indexes = true;
         Put32(f.chst_ind, 2 * 32 + idx::kNodeParent, 3);
       },
       [](const Files&) {
         return std::vector<std::string>{"CHST.IND:2: the parent link names node 3, not node 1"};
       }},
      {"link back to the root",
       [](Files& f) {
         f.keep_indexes = true;
         Put32(f.chst_ind, std::size_t(Leaf(f.chst_ind)) * 32 + idx::kNodeRight, 1);
       },
       [](const Files& f) {
         return std::vector<std::string>{"CHST.IND:" + std::to_string(Leaf(f.chst_ind)) +
                                         ": links to node 1, reached before"};
       }},
      {"key of another record",
       [](Files& f) {
         f.keep_indexes = true;
         // The first entry in key order keeps its place with a key of blanks.
         f.chst_ind.replace(std::size_t(FirstNode(f.chst_ind)) * 32 + idx::kNodeKey, 11,
                            std::string(11, ' '));
       },
       [](const Files& f) {
         int32_t node = FirstNode(f.chst_ind);
         return std::vector<std::string>{"CHST.IND:" + std::to_string(node) +
                                         ": the key differs from the CAS number of record " +
                                         std::to_string(Get32(f.chst_ind, idx::kHeaderFirst))};
       }},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    Files f = sound;
    c.change(f);
    fs::path dir = work_ / "damaged";
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteAll(dir / "CHST.DBF", f.chst);
    WriteAll(dir / "CHTR.DBF", f.chtr);
    if (f.keep_indexes) {
      WriteAll(dir / "CHST.IND", f.chst_ind);
      WriteAll(dir / "CHTR.IND", f.chtr_ind);
    }
    Result r = RunTool("vorelis-check", {}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.out), c.expected(sound)) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CheckTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;  // a part of each stream
  };
  WriteAll(work_ / "file", "x");
  const Case cases[] = {
      {{"--help"}, 0, "Usage: vorelis-check [OPTION]... [DIR]", ""},
      {{"--version"}, 0, "vorelis-check (VORELIS) ", ""},
      {{db_.string(), "more"}, 2, "", "vorelis-check: extra operand 'more'"},
      {{"--bogus"}, 2, "", "unrecognized option '--bogus'"},
      {{(work_ / "file").string()}, 2, "", "is not a directory"},
      {{"-q", (work_ / "nothing").string()}, 2, "", "is not a directory"},
      {{"--quiet", (work_).string()}, 1, "/CHST.DBF: the file is missing", ""},
      {{"-q", db_.string()}, 0, "", ""},
  };
  for (const Case& c : cases) {
    Result r = RunTool("vorelis-check", c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    }
  }
}

// The report is the tool's answer: one that cannot be written (a full
// device, standard output closed) is an error of its own, not a quiet 1.
TEST_F(CheckTest, ReportThatCannotBeWrittenIsAnError) {
  {
    std::ofstream chst(db_ / "CHST.DBF", std::ios::binary | std::ios::app);
    chst << "after the end mark";
  }
  struct Case {
    std::string redirect;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {">/dev/full", 2, "vorelis-check: write error on standard output\n"},
      {">&-", 2, "vorelis-check: write error on standard output\n"},
      {">/dev/null", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirect);
    fs::path err = work_ / "stderr.txt";
    std::string cmd = Quote(kToolDir + "vorelis-check") + " " + Quote(db_.string()) + " " +
                      c.redirect + " 2>" + Quote(err.string());
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    EXPECT_EQ(ReadAll(err), c.err);
  }
}

}  // namespace

namespace {

// A database written by python3-dbf from the demo's CSV files in the layout
// of VORELIS, as a maintainer with a script of their own would write it. The
// module stores a text without its leading blanks: the CAS numbers end up
// left-aligned, whatever the script gives it.
bool WriteWithPythonDbf(const fs::path& dir) {
  fs::create_directories(dir);
  const std::string script = R"(import csv, dbf, sys
src, out = sys.argv[1], sys.argv[2]
chst = dbf.Table(out + '/CHST.DBF', 'CASNR C(11); SUMMENFORM C(20); MOLMASSE N(10,3); '
                 'SCHMELZPKT C(8); SIEDEPKT C(8); DICHTE C(6); DAMPFDRUCK C(40); '
                 'GERUCHSSCH C(15); BEMERKUNG C(150)', dbf_type='db3', codepage='cp437')
chst.open(dbf.READ_WRITE)
rows = list(csv.reader(open(src + '/substances.csv', encoding='utf-8')))[1:]
rows.sort(key=lambda r: '%11s' % r[0])
for r in rows:
    mass = float(r[2].replace(',', '.')) if r[2] else None
    chst.append(('%11s' % r[0], r[1], mass) + tuple(r[3:]))
chst.close()
chtr = dbf.Table(out + '/CHTR.DBF', 'CASNR C(11); NAME C(60)', dbf_type='db3', codepage='cp437')
chtr.open(dbf.READ_WRITE)
for r in list(csv.reader(open(src + '/names.csv', encoding='utf-8')))[1:]:
    chtr.append(('%11s' % r[0], r[1]))
chtr.close()
)";
  WriteAll(dir / "write.py", script);
  std::string cmd = "/usr/bin/python3 " + Quote((dir / "write.py").string()) + " " +
                    Quote(kSource + "/demo") + " " + Quote(dir.string()) + " >/dev/null 2>&1";
  bool ok = std::system(cmd.c_str()) == 0;
  fs::remove(dir / "write.py");
  return ok;
}

TEST_F(CheckTest, DatabaseWrittenByPythonDbfIsReportedAndMendedByExportAndImport) {
  const fs::path python = work_ / "python";
  ASSERT_TRUE(WriteWithPythonDbf(python)) << "python3-dbf failed";
  // Every CAS number is reported, in both files, and nothing else: the
  // layout, the formulas and the texts are sound.
  Result r = RunTool("vorelis-check", {}, python);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> expected;
  for (const char* file : {"CHST.DBF", "CHTR.DBF"}) {
    std::string dbf = ReadAll(python / file);
    // The module's header is of its own length.
    const std::size_t header = static_cast<uint8_t>(dbf[8]) | static_cast<uint8_t>(dbf[9]) << 8,
                      length = std::string(file) == "CHST.DBF" ? kChstRecord : kChtrRecord;
    const int32_t records = Get32(dbf, 4);
    ASSERT_GT(records, 200);
    for (int32_t k = 0; k < records; ++k) {
      std::string cas = dbf.substr(header + std::size_t(k) * length + 1, 11);
      EXPECT_EQ(cas.front() == ' ', false) << file << " record " << k + 1;
      expected.push_back(std::string(file) + ":" + std::to_string(k + 1) + ": CAS number '" + cas +
                         "' is not right-aligned in the 11-character form");
    }
  }
  EXPECT_EQ(Lines(r.out), expected);

  // Exported and imported again, the database is the demo's.
  Result e = RunTool("vorelis-export",
                     {python.string(), (work_ / "s.csv").string(), (work_ / "n.csv").string()});
  ASSERT_EQ(e.status, 0) << e.err;
  Result i = RunTool("vorelis-import", {"--dir", (work_ / "again").string(),
                                        (work_ / "s.csv").string(), (work_ / "n.csv").string()});
  ASSERT_EQ(i.status, 0) << i.err;
  r = RunTool("vorelis-check", {(work_ / "again").string()});
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* file : {"CHST.DBF", "CHTR.DBF"})
    EXPECT_TRUE(ReadAll(work_ / "again" / file).substr(4) == ReadAll(db_ / file).substr(4)) << file;
}

}  // namespace
