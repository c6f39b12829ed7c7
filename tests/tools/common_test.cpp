// The pieces the database tools share: the CSV reader and writer, the text
// conversions and their escapes for messages, the stored CAS number, the
// field list against the record layout, the progress line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/layout.h"
#include "chemistry.h"
#include "csv.h"
#include "dbf_file.h"
#include "platform/csv_field.h"
#include "progress.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

struct Read {
  std::vector<std::vector<std::string>> rows;
  std::vector<int> row_lines;
  std::vector<std::pair<int, std::string>> problems;
};

Read ReadText(const std::string& text) {
  dbtools::CsvReader reader = dbtools::CsvFromText(text);
  Read out;
  dbtools::CsvRow row;
  int line = 0;
  std::string message;
  for (dbtools::CsvStep step;
       (step = dbtools::NextCsvRow(reader, row, line, message)) != dbtools::CsvStep::kEnd;) {
    if (step == dbtools::CsvStep::kRow) {
      out.rows.push_back(row.fields);
      out.row_lines.push_back(row.line);
    } else {
      out.problems.emplace_back(line, message);
    }
  }
  return out;
}

TEST(CsvReader, GoesOnAtTheNextLineAfterEachSyntaxError) {
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> row_lines;
    std::vector<int> problem_lines;
  };
  const Case cases[] = {
      {"a,b\nc,\"d\ne,f\n", {{"a", "b"}, {"e", "f"}}, {1, 3}, {2}},   // quote left open
      {"a,b\nx\"y,z\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 3}, {2}},  // quote inside a field
      {"\"a\"b,c\nd,e\n", {{"d", "e"}}, {2}, {1}},                    // text after the quote
      {"a,\"b\nc\"\nd,\"e\n", {{"a", "b\nc"}}, {1}, {3}},  // open quote after a wrapped field
      {"\"x\ny\nz\nw,v\n", {{"y"}, {"z"}, {"w", "v"}}, {2, 3, 4}, {1}},
      {"a\"\n\"b\n", {}, {}, {1, 2}},
      {"\xEF\xBB\xBF"
       "a,b\r\n\r\nc,\"d,\"\"e\"\"\"\r\n",
       {{"a", "b"}, {"c", "d,\"e\""}},
       {1, 3},
       {}},
  };
  for (const Case& c : cases) {
    Read r = ReadText(c.text);
    EXPECT_EQ(r.rows, c.rows) << c.text;
    EXPECT_EQ(r.row_lines, c.row_lines) << c.text;
    std::vector<int> lines;
    for (const auto& p : r.problems) lines.push_back(p.first);
    EXPECT_EQ(lines, c.problem_lines) << c.text;
  }
}

TEST(CsvReader, KeepsABoundedPartOfARecordAndStopsAtAnOverlongField) {
  std::string many(100000, ',');
  const std::string longest(dbtools::kMaxCsvFieldBytes, 'x');
  struct Case {
    const char* what;
    std::string overlong;
  };
  const Case cases[] = {
      {"unquoted", longest + "x"},
      {"quoted", "\"" + longest + "x\""},
      {"quoted with a line break", "\"" + longest.substr(1) + "\n" + "x\""},
      {"beyond the fields kept", many + longest + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "a" + many + "\n" + longest + ",y\n" + c.overlong + ",z\nok,1\n";
    dbtools::CsvReader reader = dbtools::CsvFromText(text);
    dbtools::CsvRow row;
    int line = 0;
    std::string message;
    ASSERT_EQ(dbtools::NextCsvRow(reader, row, line, message), dbtools::CsvStep::kRow);
    EXPECT_EQ(row.field_count, many.size() + 1);
    EXPECT_EQ(row.fields.size(), dbtools::kMaxCsvFields);
    ASSERT_EQ(dbtools::NextCsvRow(reader, row, line, message), dbtools::CsvStep::kRow);
    EXPECT_EQ(row.fields, (std::vector<std::string>{longest, "y"}));
    ASSERT_EQ(dbtools::NextCsvRow(reader, row, line, message), dbtools::CsvStep::kProblem);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(message, "a field is longer than 4096 bytes; the rest of the file is not read");
    EXPECT_EQ(dbtools::NextCsvRow(reader, row, line, message), dbtools::CsvStep::kEnd);
  }
}

// A file that holds one endless field is read only a little past the limit.
TEST(CsvReader, StopsReadingAFileAtItsFirstOverlongField) {
  const fs::path path = fs::temp_directory_path() / ("vorelis-csv-" + std::to_string(getpid()));
  std::ofstream(path) << "cas,name\n64-17-5," << std::string(std::size_t{16} << 20, 'x') << "\n";
  dbtools::CsvReader reader;
  std::string error;
  ASSERT_TRUE(dbtools::OpenCsv(reader, path.string(), error)) << error;
  dbtools::CsvRow row;
  int line = 0;
  std::string message;
  EXPECT_EQ(dbtools::NextCsvRow(reader, row, line, message), dbtools::CsvStep::kRow);
  EXPECT_EQ(dbtools::NextCsvRow(reader, row, line, message), dbtools::CsvStep::kProblem);
  EXPECT_EQ(dbtools::NextCsvRow(reader, row, line, message), dbtools::CsvStep::kEnd);
  EXPECT_LE(reader.bytes_read, std::size_t{1} << 17);
  dbtools::CloseCsv(reader);
  fs::remove(path);
}

// Anything but a regular file is refused at once: a FIFO without a writer
// is not waited for, a device is not read.
TEST(CsvReader, OpensOnlyRegularFiles) {
  const fs::path dir = fs::temp_directory_path() / ("vorelis-csv-open-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ASSERT_EQ(mkfifo((dir / "fifo.csv").c_str(), 0600), 0);
  struct Case {
    std::string path, error;
  };
  const Case cases[] = {
      {(dir / "fifo.csv").string(),
       (dir / "fifo.csv").string() + " is not a regular file, not a CSV file"},
      {"/dev/zero", "/dev/zero is not a regular file, not a CSV file"},
      {dir.string(), dir.string() + " is a directory, not a CSV file"},
  };
  for (const Case& c : cases) {
    dbtools::CsvReader reader;
    std::string error;
    EXPECT_FALSE(dbtools::OpenCsv(reader, c.path, error)) << c.path;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(reader.fd, -1);
  }
  fs::remove_all(dir);
}

TEST(CsvWriter, FieldsReadBackAsWritten) {
  const std::vector<std::string> fields = {
      "plain", "a,b", "say \"x\"", " lead", "trail ", "two\nlines", "", "\"", "Äther 1,2-diol"};
  std::string line;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k) line += ',';
    platform::AppendCsvField(line, fields[k]);
  }
  EXPECT_EQ(line.find("plain"), 0u);  // a plain field is written as it is
  Read r = ReadText(line + "\n");
  ASSERT_EQ(r.rows.size(), 1u) << line;
  EXPECT_EQ(r.rows[0], fields);
  EXPECT_TRUE(r.problems.empty());
}

TEST(Text, GlyphsOfControlBytesConvertBackToTheSameBytes) {
  std::string all;
  for (int code = 1; code < 256; ++code) all += static_cast<char>(code);
  std::string utf8 = dbtools::GlyphsFromCp437(all), back, why;
  EXPECT_EQ(dbtools::FirstControlByte(utf8), -1);  // no control byte reaches a CSV file
  ASSERT_TRUE(dbtools::ToCp437(utf8, back, why)) << why;
  EXPECT_EQ(back, all);
}

TEST(Text, FieldTextsThatAreRefused) {
  struct Case {
    std::string utf8, why;
  };
  const Case cases[] = {{"a\x1B"
                         "b",
                         "control character U+001B"},
                        {"a\xC2\x85", "control character U+0085"},
                        {"\xC0\xAF", "not valid UTF-8"},
                        {"\xE2\x82\xAC", "no code-page-437 form"}};
  for (const Case& c : cases) {
    std::string out, why;
    EXPECT_FALSE(dbtools::ToCp437(c.utf8, out, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(dbtools::FirstControlByte(why), -1) << why;
  }
}

TEST(Chemistry, StoredCasNumbers) {
  struct Case {
    std::string cas;
    const char* problem;  // nullptr: sound
  };
  const Case cases[] = {{"    64-17-5", nullptr},
                        {"  7732-18-5", nullptr},
                        {"999999-99-4", nullptr},
                        {"64-17-5    ", "not right-aligned"},
                        {"  7732-18-5 ", "not in the 11-character form"},
                        {"    64-17-4", "wrong check digit (expected 5)"},
                        {"    064-17-5", "not in the 11-character form"},
                        {"     64 17 5", "not in the 11-character form"},
                        {"           ", "not in the 11-character form"},
                        {"    \x1B"
                         "4-17-5",
                         "'    \\x1B4-17-5'"}};
  for (const Case& c : cases) {
    std::string p = dbtools::StoredCasProblem(c.cas);
    if (!c.problem)
      EXPECT_EQ(p, "") << c.cas;
    else
      EXPECT_NE(p.find(c.problem), std::string::npos) << c.cas << ": " << p;
  }
  EXPECT_LT(dbtools::CasNumber("  7732-18-5"), dbtools::CasNumber(" 50000-00-0"));
}

TEST(DbfFile, FieldListAgainstTheLayout) {
  std::string bytes = dbtools::DbfHeaderBytes(app::kChtrLayout, 0, {2026, 12, 24});
  dbf::FileHeader header;
  std::string error;
  ASSERT_TRUE(dbtools::ReadDbfHeader(bytes, header, error)) << error;
  EXPECT_TRUE(dbtools::LayoutProblems(header, app::kChtrLayout).empty());
  EXPECT_EQ(dbtools::LayoutProblems(header, app::kChstLayout).front(),
            "the file has 2 fields, expected 9");
  // Another name is free; another width, type or order is not.
  header.fields[1].FieldName = "TRIVIAL";
  EXPECT_TRUE(dbtools::LayoutProblems(header, app::kChtrLayout).empty());
  std::swap(header.fields[0], header.fields[1]);
  std::vector<std::string> problems = dbtools::LayoutProblems(header, app::kChtrLayout);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0],
            "field 1 (TRIVIAL) is a text of width 60, expected a text of width 11 (CASNR)");
  header.fields[0] = {"CASNR", 'N', 11, 0};
  EXPECT_EQ(dbtools::LayoutProblems(header, app::kChtrLayout)[0],
            "field 1 (CASNR) is a number of width 11 with 0 decimals, expected a text of width "
            "11 (CASNR)");
  // The molar mass may have any width and be N or F, as long as it has
  // decimals; the offsets of the fields after it follow its width.
  std::string chst = dbtools::DbfHeaderBytes(app::kChstLayout, 0, {2026, 12, 24});
  chst[32 + 2 * 32 + 16] = 19;  // width
  chst[32 + 2 * 32 + 17] = 11;  // decimals
  chst[10] = static_cast<char>(app::FileRecordLength(app::kChstLayout) + 9);
  for (char type : {'N', 'F'}) {
    chst[32 + 2 * 32 + 11] = type;
    ASSERT_TRUE(dbtools::ReadDbfHeader(chst, header, error)) << error;
    EXPECT_TRUE(dbtools::LayoutProblems(header, app::kChstLayout).empty()) << type;
    EXPECT_EQ(header.fields[2].Offset, 32u);
    EXPECT_EQ(header.fields[3].Offset, 32u + 19);
  }
  chst[32 + 2 * 32 + 17] = 0;
  ASSERT_TRUE(dbtools::ReadDbfHeader(chst, header, error)) << error;
  EXPECT_EQ(dbtools::LayoutProblems(header, app::kChstLayout),
            (std::vector<std::string>{"field 3 (MOLMASSE) is a float number of width 19 with 0 "
                                      "decimals, expected a number with decimals (MOLMASSE)"}));
  bytes[10] = 71;  // a record length shorter than the fields need
  EXPECT_FALSE(dbtools::ReadDbfHeader(bytes, header, error));
  EXPECT_EQ(error, "the record length is 71, the fields need 72");
}

TEST(Progress, LineGivesCountAndRate) {
  EXPECT_EQ(dbtools::ProgressLine("vorelis-check", 1500000, "records checked", 2.0),
            "vorelis-check: 1500000 records checked (750000 per second)");
  EXPECT_EQ(dbtools::ProgressLine("vorelis-import", 7, "rows read", 0.0),
            "vorelis-import: 7 rows read");
}

// Whether a progress line would be shown with fd as standard error.
bool EnabledWith(int fd, bool quiet) {
  std::fflush(stderr);
  int saved = dup(2);
  dup2(fd, 2);
  dbtools::Progress p;
  dbtools::StartProgress(p, "tool", quiet);
  dup2(saved, 2);
  close(saved);
  return p.enabled;
}

TEST(Progress, OnlyOnATerminalAndNotWhenQuiet) {
  int file = open("/dev/null", O_WRONLY);
  ASSERT_GE(file, 0);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  EXPECT_FALSE(EnabledWith(file, false));
  EXPECT_FALSE(EnabledWith(file, true));
  EXPECT_TRUE(EnabledWith(terminal, false));
  EXPECT_FALSE(EnabledWith(terminal, true));
  close(terminal);
  close(master);
  close(file);
}

}  // namespace
