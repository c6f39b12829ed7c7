// The program's start and the lock of its database directory: a start that
// finds every index takes no lock (and makes no lock file); a start that
// must build takes it, and a lock file that is a link or another special
// file halts the start with a text naming it, without anything made through
// the link. A start removes the temporary files of imports that were killed,
// but none that a live import holds.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "app/layout.h"
#include "app/startup.h"
#include "reliability/reliability_fixture.h"
#include "runtime/runtime.h"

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
    runtime::state.errors.HaltOnError = true;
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

TEST_F(StartLock, TheFilesOfKilledImportsGoThoseOfALiveOneStay) {
  Write(".vorelis-import-Ab12Cd", "left by a killed import");
  Write(".vorelis-import-keep", "not a name the import makes");
  // A running import holds its file; this test stands in for it.
  Write(".vorelis-import-Zz99Yy", "being written");
  int held = ::open(dir.File(".vorelis-import-Zz99Yy").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ASSERT_EQ(::symlink(dir.File("target").c_str(), dir.File(".vorelis-import-Sy1ink").c_str()), 0);
  Write("target", "the link's target");
  EXPECT_EQ(Start(), -1);
  Close();
  ::close(held);
  EXPECT_EQ(Files(),
            (std::set<std::string>{"CHST.DBF", "CHST.IND", "CHTR.DBF", "CHTR.IND", "VORELIS.LCK",
                                   ".vorelis-import-keep", ".vorelis-import-Zz99Yy",
                                   ".vorelis-import-Sy1ink", "target"}));
  EXPECT_EQ(Bytes(".vorelis-import-Zz99Yy"), "being written");
  EXPECT_EQ(Bytes("target"), "the link's target");
}

}  // namespace
}  // namespace reliability
