// vorelis-export: the data files back out as the CSV files of vorelis-import,
// so that importing them again gives the same records byte for byte.
#include <algorithm>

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

}  // namespace
