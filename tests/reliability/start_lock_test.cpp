// The program's start and the lock of its database directory: a start that
// finds every index takes no lock (and makes no lock file); a start that
// must build takes it, and a lock file that is a link or another special
// file halts the start with a text naming it, without anything made through
// the link.
#include <unistd.h>

#include <filesystem>

#include "app/layout.h"
#include "app/startup.h"
#include "reliability/reliability_fixture.h"

namespace reliability {
namespace {

class StartLock : public ReliabilityTest {
 protected:
  void SetUp() override {
    ReliabilityTest::SetUp();
    Write("CHST.DBF", dbf_fixture::DbfImage(dbf_fixture::FieldsOf(app::kChstLayout),
                                            {Row{{"    64-17-5", "C2 H6 O", "46.070"}},
                                             Row{{"  7732-18-5", "H2 O", "18.020"}}}));
    Write("CHTR.DBF",
          dbf_fixture::DbfImage(dbf_fixture::FieldsOf(app::kChtrLayout),
                                {Row{{"  7732-18-5", "Wasser"}}, Row{{"    64-17-5", "Ethanol"}}}));
  }
  // Starts the program as it starts; the halt code, or -1 when it reached its end.
  int Start() {
    platform::ClearExitHandlers();
    runtime::errors.HaltOnError = true;
    app::StartLayers();
    try {
      app::StartApplication();
    } catch (const platform::ProgramHalted& halted) {
      return halted.code;
    }
    return -1;
  }
  void Close() {
    runtime::WithoutHalt([] { dbf::CloseDatabases(); });
  }
};

TEST_F(StartLock, OnlyAStartThatBuildsTakesTheLock) {
  EXPECT_EQ(Start(), -1);
  Close();
  EXPECT_EQ(Files(),
            (std::set<std::string>{"CHST.DBF", "CHST.IND", "CHTR.DBF", "CHTR.IND", "VORELIS.LCK"}));
  ASSERT_EQ(::unlink(dir.File("VORELIS.LCK").c_str()), 0);
  EXPECT_EQ(Start(), -1);
  Close();
  EXPECT_EQ(Files(), (std::set<std::string>{"CHST.DBF", "CHST.IND", "CHTR.DBF", "CHTR.IND"}));
  EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
}

TEST_F(StartLock, ALockFileThatIsALinkHaltsTheStartThatBuilds) {
  const std::string target = dir.File("made-through-the-link");
  ASSERT_EQ(::symlink(target.c_str(), dir.File("VORELIS.LCK").c_str()), 0);
  const std::set<std::string> before = Files();
  EXPECT_EQ(Start(), 5);
  EXPECT_EQ(ScreenLine(3), "Fehler Nr.   5 (Dateizugriff verweigert)");
  EXPECT_EQ(ScreenLine(4),
            Full("VORELIS.LCK") + cp437(" ist keine gewöhnliche Datei. [DatabaseInit]").str());
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
}

}  // namespace
}  // namespace reliability
