// The options every database tool shares: --help and --version answer on
// standard output, and an answer that cannot be written there is an error,
// as in the GNU tools, not a quiet success.
#include "tool_run.h"

namespace {

using namespace tool_test;

class CommandLineTest : public ToolTest {};

TEST_F(CommandLineTest, HelpAndVersionThatCannotBeWrittenAreErrors) {
  for (const char* tool : {"vorelis-check", "vorelis-import", "vorelis-export"}) {
    for (const char* option : {"--help", "--version"}) {
      for (const char* redirect : {">/dev/full", ">&-"}) {
        SCOPED_TRACE(std::string(tool) + " " + option + " " + redirect);
        fs::path err = work_ / "stderr.txt";
        std::string cmd =
            Quote(kToolDir + tool) + " " + option + " " + redirect + " 2>" + Quote(err.string());
        int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        EXPECT_EQ(ReadAll(err), std::string(tool) + ": write error on standard output\n");
      }
      Result r = RunTool(tool, {option});
      EXPECT_EQ(r.status, 0) << tool << " " << option;
      EXPECT_NE(r.out, "");
      EXPECT_EQ(r.err, "");
    }
  }
}

}  // namespace
