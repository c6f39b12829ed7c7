// vorelis-export: the data files back out as the CSV files of vorelis-import,
// so that importing them again gives the same records byte for byte.
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "tool_run.h"

namespace {

using namespace tool_test;

// A data file without the three date bytes of its header.
std::string WithoutDate(std::string dbf) {
  if (dbf.size() > 4) dbf.erase(1, 3);
  return dbf;
}

class ExportTest : public ToolTest {
 protected:
  // Exports from, imports the CSV files into to.
  void RoundTrip(const fs::path& from, const fs::path& to) {
    const std::string s = (work_ / "s.csv").string(), n = (work_ / "n.csv").string();
    Result r = RunTool("vorelis-export", {from.string(), s, n});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = RunTool("vorelis-import", {"--dir", to.string(), s, n});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void ExpectSameRecords(const fs::path& a, const fs::path& b) {
    for (const char* file : {"CHST.DBF", "CHTR.DBF"}) {
      std::string x = ReadAll(a / file), y = ReadAll(b / file);
      ASSERT_GT(x.size(), 100u) << file;
      EXPECT_TRUE(WithoutDate(x) == WithoutDate(y)) << file << " differs";
    }
  }
};

TEST_F(ExportTest, ImportOfAnExportGivesTheSameRecords) {
  ImportDemo(work_ / "demo");
  RoundTrip(work_ / "demo", work_ / "demo-again");
  ExpectSameRecords(work_ / "demo", work_ / "demo-again");
  // The demo's own name rows come back, ordered by CAS number.
  auto sorted_lines = [](const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sorted_lines(ReadAll(work_ / "n.csv")),
            sorted_lines(ReadAll(kSource + "/demo/names.csv")));

  Generate(work_ / "generated", 2000, 12000);
  RoundTrip(work_ / "generated", work_ / "generated-again");
  ExpectSameRecords(work_ / "generated", work_ / "generated-again");
}

TEST_F(ExportTest, TextsThatNeedQuotesOrHoldControlBytesComeBackTheSame) {
  const std::string substances =
      "cas,formula,molar_mass,melting_point,boiling_point,density,vapour_pressure,"
      "odour_threshold,remark\n"
      "64-17-5,C2 H6 O,46.07,\"-114,1\",78,,\"58,6 (20)\",,\"Sagt \"\"brennbar\"\", ja\"\n"
      "7732-18-5,H2 O,,0,100,,,,\n";
  const std::string names =
      "cas,name\n64-17-5,\"Alkohol, absolut\"\n64-17-5,Äthanol\n7732-18-5,Wasser\n";
  WriteAll(work_ / "in-s.csv", substances);
  WriteAll(work_ / "in-n.csv", names);
  Result r =
      RunTool("vorelis-import", {"--dir", (work_ / "a").string(), (work_ / "in-s.csv").string(),
                                 (work_ / "in-n.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // A control byte in a name, as another program may have written it.
  std::string chtr = ReadAll(work_ / "a" / "CHTR.DBF");
  std::size_t water = chtr.find("Wasser");
  ASSERT_NE(water, std::string::npos);
  chtr[water + 6] = '\x01';
  WriteAll(work_ / "a" / "CHTR.DBF", chtr);

  RoundTrip(work_ / "a", work_ / "b");
  ExpectSameRecords(work_ / "a", work_ / "b");
  EXPECT_EQ(ReadAll(work_ / "s.csv"),
            "cas,formula,molar_mass,melting_point,boiling_point,density,vapour_pressure,"
            "odour_threshold,remark\n"
            "64-17-5,C2 H6 O,46.070,\"-114,1\",78,,\"58,6 (20)\",,\"Sagt \"\"brennbar\"\", "
            "ja\"\n"
            "7732-18-5,H2 O,,0,100,,,,\n");
  EXPECT_EQ(ReadAll(work_ / "n.csv"),
            "cas,name\n64-17-5,\"Alkohol, absolut\"\n64-17-5,Äthanol\n7732-18-5,Wasser☺\n");
}

TEST_F(ExportTest, FailuresAndUsage) {
  ImportDemo(work_ / "db");
  std::string chtr = ReadAll(work_ / "db" / "CHTR.DBF");
  fs::create_directories(work_ / "swapped");
  fs::copy_file(work_ / "db" / "CHST.DBF", work_ / "swapped" / "CHST.DBF");
  std::string field = chtr.substr(32, 32);
  chtr.replace(32, 32, chtr.substr(64, 32));
  chtr.replace(64, 32, field);
  WriteAll(work_ / "swapped" / "CHTR.DBF", chtr);
  const std::string s = (work_ / "s.csv").string(), n = (work_ / "n.csv").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, ""},
      {{(work_ / "db").string(), s}, 2, "missing NAMES.csv"},
      {{(work_ / "db").string(), s, n, "x"}, 2, "extra operand 'x'"},
      {{(work_ / "db").string(), s, s}, 2, "the same file"},
      {{"-x", (work_ / "db").string(), s, n}, 2, "invalid option -- 'x'"},
      {{(work_ / "none").string(), s, n}, 1, "cannot read"},
      {{(work_ / "swapped").string(), s, n},
       1,
       "CHTR.DBF: field 1 (NAME) is a text of width 60, expected a text of width 11"},
      {{(work_ / "db").string(), s, (work_ / "no" / "n.csv").string()}, 1, "cannot create"},
      {{"--quiet", (work_ / "db").string(), s, n}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Result r = RunTool("vorelis-export", c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find("vorelis-export: "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
  EXPECT_NE(RunTool("vorelis-export", {"--help"}).out.find("Usage: vorelis-export"),
            std::string::npos);
}

// The files of a directory with their contents.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = fs::is_symlink(e.symlink_status())
                                              ? "-> " + fs::read_symlink(e.path()).string()
                                              : ReadAll(e.path());
  return files;
}

// Each output that is a file of the database, by its name, through a hard
// link or a symbolic link, is refused before anything is written: the
// database and the other files stay byte for byte as they were.
TEST_F(ExportTest, NeverWritesOverTheDatabaseItReads) {
  const fs::path db = work_ / "db", out = work_ / "out";
  ImportDemo(db);
  // The export never reads the index files; it only must not write them.
  WriteAll(db / "CHST.IND", "the index of CHST.DBF");
  WriteAll(db / "CHTR.IND", "the index of CHTR.DBF");
  fs::create_directories(out);
  WriteAll(out / "old.csv", "old\n");
  fs::create_hard_link(out / "old.csv", out / "hard-old");
  fs::create_hard_link(db / "CHST.DBF", out / "hard-chst");
  fs::create_hard_link(db / "CHTR.IND", out / "hard-chtr-ind");
  fs::create_symlink(db / "CHTR.DBF", out / "link-chtr");
  fs::create_symlink("../db/CHST.IND", out / "link-chst-ind");
  fs::create_symlink("link-chtr", out / "link-to-link");
  const auto database = Contents(db), outputs = Contents(out);
  const std::string d = db.string(), o = out.string() + "/";
  struct Case {
    std::string substances, names;
    std::string err;  // a part of standard error
  } cases[] = {
      {d + "/CHST.DBF", o + "old.csv", "'" + d + "/CHST.DBF' is CHST.DBF of the database"},
      {o + "old.csv", d + "/CHST.DBF", "is CHST.DBF of the database"},
      {o + "old.csv", d + "/CHTR.DBF", "is CHTR.DBF of the database"},
      {d + "/CHST.IND", o + "old.csv", "is CHST.IND of the database"},
      {o + "old.csv", d + "/CHTR.IND", "is CHTR.IND of the database"},
      {o + "hard-chst", o + "new.csv", "'" + o + "hard-chst' is CHST.DBF of the database"},
      {o + "old.csv", o + "hard-chtr-ind", "is CHTR.IND of the database"},
      {o + "link-chtr", o + "new.csv", "is CHTR.DBF of the database"},
      {o + "old.csv", o + "link-chst-ind", "is CHST.IND of the database"},
      {o + "new.csv", o + "link-to-link", "is CHTR.DBF of the database"},
      // Not there, but a name the program would open as a file of the database.
      {o + "new.csv", d + "/../db/chtr.ind", "would be CHTR.IND of the database"},
      {d + "/chst.dbf", o + "new.csv", "would be CHST.DBF of the database"},
      {o + "old.csv", o + "hard-old", "are the same file"},
      {o + "link-chtr", o + "link-to-link", "is CHTR.DBF of the database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.substances + " " + c.names);
    Result r = RunTool("vorelis-export", {d, c.substances, c.names});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("vorelis-export: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_TRUE(Contents(db) == database) << "the database changed";
    EXPECT_TRUE(Contents(out) == outputs) << "an output changed";
  }
}

// The files are written beside their targets and take their places only
// when both are complete: a failure leaves the files there before, and a
// replaced file keeps its permissions. A symbolic link is followed to the
// file it names.
TEST_F(ExportTest, AFailureLeavesTheFilesThatWereThere) {
  ImportDemo(work_ / "db");
  fs::create_directories(work_ / "bad");
  fs::copy_file(work_ / "db" / "CHST.DBF", work_ / "bad" / "CHST.DBF");
  WriteAll(work_ / "bad" / "CHTR.DBF", "not a dBASE file");
  const fs::path out = work_ / "out";
  fs::create_directories(out);
  WriteAll(out / "s.csv", "old substances\n");
  WriteAll(out / "target.csv", "old names\n");
  fs::create_symlink("target.csv", out / "n.csv");
  fs::permissions(out / "s.csv",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto before = Contents(out);
  const std::string s = (out / "s.csv").string(), n = (out / "n.csv").string();

  Result r = RunTool("vorelis-export", {(work_ / "bad").string(), s, n});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("CHTR.DBF"), std::string::npos) << r.err;
  EXPECT_TRUE(Contents(out) == before) << "an output changed or a temporary file is left";

  r = RunTool("vorelis-export", {(work_ / "db").string(), s, n});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(out / "s.csv").rfind("cas,formula,", 0), 0u);
  EXPECT_EQ(ReadAll(out / "target.csv").rfind("cas,name\n", 0), 0u);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out / "n.csv")));
  EXPECT_EQ(fs::status(out / "s.csv").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Contents(out).size(), before.size()) << "a temporary file is left";
}

}  // namespace
