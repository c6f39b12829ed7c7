// Faults while an index is built: a write that fails (disk full), a file
// system that runs full, a directory the program may not write to. Each ends
// in its error text, leaves neither the partial index file nor the temporary
// sort file behind, and a build afterwards succeeds.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "app/menu.h"
#include "app/startup.h"
#include "platform/keyboard.h"
#include "reliability/reliability_fixture.h"
#include "runtime/runtime.h"

namespace reliability {
namespace {

const char* const kSortFile = "843~~567.$$$";

class BuildFault : public ReliabilityTest {
 protected:
  // A data file of n name records in work area 1.
  void OpenData(int n, const std::string& name = "NAMES.DBF") {
    Write(name, dbf_fixture::DbfImage(NameFields(), NameRows(n)));
    Use(name);
    ASSERT_EQ(Code(), 0);
    filesWithData = Files();
    descriptorsWithData = OpenDescriptors();
  }
  // Leaves this much memory free, so that the sort pages do not hold every
  // key and spill to the temporary file.
  void LeaveFree(std::size_t bytes) {
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit - platform::MaxAvail() + bytes);
  }
  // Nothing of the failed build is left: no file, no open descriptor.
  void ExpectNothingLeft() {
    EXPECT_EQ(Files(), filesWithData);
    EXPECT_EQ(OpenDescriptors(), descriptorsWithData);
    EXPECT_EQ(idx::Control(1), nullptr);
    EXPECT_FALSE(runtime::state.registry.IndexBuildRunning);
  }
  // The index just built is open and walks all n records in key order.
  void ExpectSoundIndex(int n) {
    ASSERT_EQ(Code(), 0);
    ASSERT_NE(idx::Control(1), nullptr);
    dbf::GoTop();
    std::string previous;
    int seen = 0;
    while (Code() == 0 && !dbf::dEOF()) {
      std::string key = FirstFieldKey();
      EXPECT_LE(previous, key);
      previous = key;
      ++seen;
      dbf::SKIP(1);
    }
    EXPECT_EQ(Code(), 0);
    EXPECT_EQ(seen, n);
    EXPECT_EQ(Files().count(kSortFile), 0u);
  }

  std::set<std::string> filesWithData;
  int descriptorsWithData = 0;
};

// Every byte count at which the disk could run full during a build: each
// failure has one of the build's write-fault texts, and each text is met.
TEST_F(BuildFault, WriteFailureAtAnyPointOfABuildRemovesItsFiles) {
  struct Setting {
    const char* what;
    int records;
    std::size_t free;  // 0: the default memory
    std::vector<std::string> texts;
  };
  const std::string ind = Full("NAMES.IND");
  const std::string header = "Fehler beim Schreiben der Indexdatei: " + ind;
  const std::string node = header + ". [Index_On]";
  const std::string page = "Schreibfehler - Speichermedium voll. [Index_On]";
  const std::vector<Setting> settings = {
      {"keys sorted in memory", 40, 0, {header, node}},
      {"keys spilled to the sort file", 3000, 40000, {header, node, page}},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.what);
    OpenData(s.records);
    const int64_t record = 11 + 21;
    std::set<std::string> seen;
    bool built = false;
    for (int64_t budget = 0; budget < 4000000 && !built; budget += 7 * record + 5) {
      SCOPED_TRACE(budget);
      if (s.free) LeaveFree(s.free);
      platform::InjectWriteFault(budget);
      idx::Index_On(FirstFieldKey, "NAMES");
      platform::InjectWriteFault(-1);
      platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
      if (Code() == 0) {
        built = true;
        break;
      }
      EXPECT_EQ(Code(), 101);
      EXPECT_NE(std::find(s.texts.begin(), s.texts.end(), Text()), s.texts.end()) << Text();
      seen.insert(Text());
      ExpectNothingLeft();
      if (HasFailure()) return;
    }
    EXPECT_TRUE(built);
    EXPECT_EQ(seen, std::set<std::string>(s.texts.begin(), s.texts.end()));
    ExpectSoundIndex(s.records);
    dbf::CloseDatabases();
    ASSERT_EQ(std::remove(dir.File("NAMES.IND").c_str()), 0);
  }
}

// A disk that takes every byte of the build but cannot keep them: the sync
// before the rename fails, and the build with it.
TEST_F(BuildFault, FailureToMakeTheFileDurableFailsTheBuild) {
  OpenData(40);
  const int64_t record = 11 + 21;
  // The header, the 40 nodes and the header again.
  platform::InjectWriteFault(42 * record);
  idx::Index_On(FirstFieldKey, "NAMES");
  platform::InjectWriteFault(-1);
  EXPECT_EQ(Code(), 101);
  EXPECT_EQ(Text(), "Fehler beim Schreiben der Indexdatei: " + Full("NAMES.IND"));
  ExpectNothingLeft();
  // A byte more and the build succeeds: so its writes all fitted the budget
  // above, and what failed there was the sync.
  platform::InjectWriteFault(42 * record + 1);
  idx::Index_On(FirstFieldKey, "NAMES");
  platform::InjectWriteFault(-1);
  ExpectSoundIndex(40);
}

// While the build runs, nothing bears the index's name: a build cut short
// where no exit chain runs (a kill, a crash) leaves no file that the next
// start would open as a built index.
int keyCalls = 0;
bool indexNameSeen = false;
std::string WatchingKey() {
  if (++keyCalls % 500 == 0 && platform::FileExists("NAMES.IND")) indexNameSeen = true;
  return FirstFieldKey();
}

TEST_F(BuildFault, IndexTakesItsNameOnlyWhenWhole) {
  OpenData(3000);
  for (std::size_t free : {std::size_t(0), std::size_t(40000)}) {
    SCOPED_TRACE(free);
    keyCalls = 0;
    indexNameSeen = false;
    if (free) LeaveFree(free);
    idx::Index_On(WatchingKey, "NAMES");
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    EXPECT_GE(keyCalls, 3000);
    EXPECT_FALSE(indexNameSeen);
    ExpectSoundIndex(3000);
    std::set<std::string> expected = filesWithData;
    expected.insert("NAMES.IND");
    EXPECT_EQ(Files(), expected);
    idx::CloseIndexes();
    ASSERT_EQ(std::remove(dir.File("NAMES.IND").c_str()), 0);
  }
}

// As the program runs (every error halts): the halt screen shows the error,
// the exit chain removes what the build had written.
TEST_F(BuildFault, HaltDuringABuildShowsTheErrorAndRemovesItsFiles) {
  OpenData(3000);
  LeaveFree(40000);
  platform::InjectWriteFault(20000);
  runtime::state.errors.HaltOnError = true;
  int status = -1;
  try {
    idx::Index_On(FirstFieldKey, "NAMES");
  } catch (const platform::ProgramHalted& halted) {
    status = halted.code;
  }
  platform::InjectWriteFault(-1);
  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
  EXPECT_EQ(status, 101);
  EXPECT_EQ(ScreenLine(2), "Programmhalt.");
  EXPECT_EQ(ScreenLine(3), "Fehler Nr. 101 (Disketten-/Festplattenschreibfehler)");
  EXPECT_EQ(ScreenLine(4), "Schreibfehler - Speichermedium voll. [Index_On]");
  // The exit chain has closed the data file as well.
  EXPECT_EQ(Files(), filesWithData);
  EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
}

// A directory the program may read but not write: the index file cannot be
// created. (As root, the test gives up its rights to files for the build.)
TEST_F(BuildFault, ReadOnlyDirectoryEndsInCreateError) {
  OpenData(50);
  ASSERT_EQ(::chmod(dir.File("NAMES.DBF").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const bool root = ::geteuid() == 0;
  if (root && ::seteuid(65534) != 0) {
    ::chmod(dir.path().c_str(), 0700);
    FAIL() << "cannot give up the rights of root";
  }
  idx::Index_On(FirstFieldKey, "NAMES");
  const uint16_t code = Code();
  const std::string text = Text();
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(text, "Fehler beim Erstellen der Indexdatei: " + Full("NAMES.IND"));
  ExpectNothingLeft();
  idx::Index_On(FirstFieldKey, "NAMES");
  ExpectSoundIndex(50);
}

// An ordinary user may mount in a user and mount namespace of its own, where
// it is root; the mount goes when the test process ends. Needs a process of
// one thread.
std::string EnterOwnMountNamespace() {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return std::string("unshare: ") + std::strerror(errno);
  const std::pair<const char*, std::string> maps[] = {
      {"/proc/self/setgroups", "deny"},
      {"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
      {"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"}};
  for (const auto& [file, line] : maps) {
    std::ofstream out(file);
    out << line;
    out.close();
    if (!out) return std::string("cannot write ") + file;
  }
  return {};
}

// A small file system that really runs full: mounted by root, or by an
// ordinary user in a namespace of the test's own.
class FullFileSystem : public BuildFault {
 protected:
  void SetUp() override {
    BuildFault::SetUp();
    mountPoint = dir.File("small");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    if (::geteuid() != 0) {
      const std::string why = EnterOwnMountNamespace();
      ASSERT_EQ(why, "") << "cannot enter a user and mount namespace to mount a small file system";
    }
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=240k"), 0)
        << "cannot mount a small file system here: " << std::strerror(errno);
    mounted = true;
    ASSERT_EQ(::chdir(mountPoint.c_str()), 0);
    cwd = mountPoint;
  }
  void TearDown() override {
    runtime::WithoutHalt([] { dbf::CloseDatabases(); });
    if (mounted) {
      EXPECT_EQ(::chdir(dir.path().c_str()), 0);
      EXPECT_EQ(::umount(mountPoint.c_str()), 0);
    }
    BuildFault::TearDown();
  }
  std::set<std::string> Files() const { return DirectoryEntries(mountPoint); }
  void Grow() {
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT, "size=4m"), 0);
  }
  std::string mountPoint;
  bool mounted = false;
};

TEST_F(FullFileSystem, DiskFullDuringABuildRemovesItsFiles) {
  struct Case {
    const char* what;
    std::size_t free;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"nodes written", 0, "Fehler beim Schreiben der Indexdatei: @. [Index_On]"},
      {"sort pages written", 40000, "Schreibfehler - Speichermedium voll. [Index_On]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 3000 records take some 216 KB of the 240; their index needs 96 KB,
    // their sort pages some 60 KB.
    Write("small/NAMES.DBF", dbf_fixture::DbfImage(NameFields(), NameRows(3000)));
    Use("NAMES.DBF");
    ASSERT_EQ(Code(), 0);
    const std::set<std::string> before = Files();
    const int descriptors = OpenDescriptors();
    if (c.free) LeaveFree(c.free);
    idx::Index_On(FirstFieldKey, "NAMES");
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    std::string expected = c.text;
    if (auto at = expected.find('@'); at != std::string::npos) {
      expected.replace(at, 1, Full("NAMES.IND"));
    }
    EXPECT_EQ(Code(), 101);
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    dbf::CloseDatabases();
  }
  Grow();
  Use("NAMES.DBF");
  idx::Index_On(FirstFieldKey, "NAMES");
  ExpectSoundIndex(3000);
}

// The program's own start: a build that fails halts with the error on the
// halt screen and leaves no index behind; the next start builds both.
TEST_F(BuildFault, NextStartBuildsTheIndexesAgain) {
  const std::string import = std::string(VORELIS_BINARY_DIR) + "/tools/vorelis-import";
  const std::string demo = std::string(VORELIS_SOURCE_DIR) + "/demo/";
  const std::string command = "'" + import + "' --dir '" + cwd + "' '" + demo +
                              "substances.csv' '" + demo + "names.csv' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::set<std::string> database = Files();
  database.insert("VORELIS.LCK");  // made by the start that builds
  struct Case {
    const char* what;
    int64_t budget;
    std::string text;
    bool chstComplete;  // the first index was built whole and stays
  };
  const std::vector<Case> cases = {
      {"header of CHST.IND", 0, "Fehler beim Schreiben der Indexdatei: " + Full("CHST.IND"), false},
      {"nodes of CHST.IND", 40,
       "Fehler beim Schreiben der Indexdatei: " + Full("CHST.IND") + ". [Index_On]", false},
      {"nodes of CHTR.IND", 20000,
       "Fehler beim Schreiben der Indexdatei: " + Full("CHTR.IND") + ". [Index_On]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ClearExitHandlers();
    runtime::state.errors.HaltOnError = true;
    app::StartLayers();
    platform::InjectWriteFault(c.budget);
    int status = -1;
    try {
      app::StartApplication();
    } catch (const platform::ProgramHalted& halted) {
      status = halted.code;
    }
    platform::InjectWriteFault(-1);
    EXPECT_EQ(status, 101);
    EXPECT_EQ(ScreenLine(3), "Fehler Nr. 101 (Disketten-/Festplattenschreibfehler)");
    EXPECT_EQ(ScreenLine(4), c.text);
    std::set<std::string> expected = database;
    if (c.chstComplete) expected.insert("CHST.IND");
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
  }
  platform::ClearExitHandlers();
  app::StartLayers();
  app::StartApplication();
  std::set<std::string> withIndexes = database;
  withIndexes.insert({"CHST.IND", "CHTR.IND"});
  EXPECT_EQ(Files(), withIndexes);
  platform::TypeKeys(platform::ExtKey(platform::scan::F7));
  int status = -1;
  try {
    app::MainMenu();
  } catch (const platform::ProgramHalted& halted) {
    status = halted.code;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
  // The indexes built are whole: the next start opens them without a build.
  platform::ClearExitHandlers();
  app::StartLayers();
  app::StartApplication();
  EXPECT_EQ(Files(), withIndexes);
  EXPECT_EQ(Code(), 0);
}

}  // namespace
}  // namespace reliability
