// Running the database tools as a user runs them, for the tool tests: a
// scratch directory per test, the command through the shell, its status and
// both output streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tool_test {

namespace fs = std::filesystem;

inline const std::string kToolDir = VORELIS_BINARY_DIR "/tools/";
inline const std::string kSource = VORELIS_SOURCE_DIR;

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Result {
  int status = -1;
  std::string out, err;
};

// A fresh directory per test; the tests run in parallel processes.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorelis-tool-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
  }
  void TearDown() override {
    if (!work_.empty()) fs::remove_all(work_);
  }

  // Runs build/tools/<tool> with args; shell_prefix: commands run first in
  // the same shell, such as a ulimit.
  Result RunTool(const std::string& tool, const std::vector<std::string>& args,
                 const fs::path& cwd = {}, const std::string& shell_prefix = {}) {
    std::string cmd = shell_prefix;
    if (!cwd.empty()) cmd += "cd " + Quote(cwd.string()) + " && ";
    cmd += Quote(kToolDir + tool);
    for (const auto& a : args) cmd += " " + Quote(a);
    fs::path out = work_ / "stdout.txt", err = work_ / "stderr.txt";
    cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    Result r;
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  // Imports the demo database into dir.
  void ImportDemo(const fs::path& dir) {
    Result r = RunTool("vorelis-import", {"--dir", dir.string(), kSource + "/demo/substances.csv",
                                          kSource + "/demo/names.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Writes a generated database into dir.
  void Generate(const fs::path& dir, int substances, int names) {
    Result r = RunTool("vorelis-gen-db",
                       {"--dir=" + dir.string(), "--substances=" + std::to_string(substances),
                        "--names=" + std::to_string(names),
                        "--input=" + kSource + "/data/pubchem-substances.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  fs::path work_;
};

// The lines of a text.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tool_test
