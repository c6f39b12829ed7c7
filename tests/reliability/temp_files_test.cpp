// The files a build writes under names of its own (the partial index and the
// sort file) are created new, never through what someone has put in their
// place: a link is not followed (its target stays as it was, and no file is
// made where a dangling link points), a directory or a FIFO is reported by
// name; a regular file, left by a build that was cut short, is replaced. A
// sort file that a live build holds is neither removed nor reused: the build
// waits until its owner is done with it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "reliability/reliability_fixture.h"

namespace reliability {
namespace {

const char* const kSortFile = "843~~567.$$$";
const char* const kPartFile = "NAMES.IND.$$$";
// Enough records that the sort pages outgrow the budget and the sort file is made.
constexpr int kRecords = 40000;

enum class Planted { LinkToFile, DanglingLink, Directory, Fifo, LeftoverFile };

struct Case {
  const char* what;
  const char* name;  // where it is planted
  Planted planted;
};

class TempFiles : public ReliabilityTest {
 protected:
  void SetUp() override {
    ReliabilityTest::SetUp();
    Write("NAMES.DBF", dbf_fixture::DbfImage(NameFields(), NameRows(kRecords)));
    // The index of an undisturbed build, to compare with.
    Use("NAMES.DBF");
    idx::Index_On(FirstFieldKey, "NAMES");
    ASSERT_EQ(Code(), 0);
    ASSERT_EQ(Files().count(kSortFile), 0u);
    undisturbed = Bytes("NAMES.IND");
    dbf::CloseDatabases();
    ASSERT_EQ(::unlink(dir.File("NAMES.IND").c_str()), 0);
    victim = victimDir.File("victim");
    dbf_fixture::WriteBytes(victim, kVictimBytes);
  }

  void Plant(const Case& c) {
    const std::string at = dir.File(c.name);
    switch (c.planted) {
      case Planted::LinkToFile:
        ASSERT_EQ(::symlink(victim.c_str(), at.c_str()), 0);
        break;
      case Planted::DanglingLink:
        ASSERT_EQ(::symlink(victimDir.File("made-through-the-link").c_str(), at.c_str()), 0);
        break;
      case Planted::Directory:
        ASSERT_EQ(::mkdir(at.c_str(), 0755), 0);
        break;
      case Planted::Fifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
        break;
      case Planted::LeftoverFile:
        Write(c.name, "the partial file of a build that was killed");
        break;
    }
  }

  // The kind of file a name stands for itself (links not followed).
  static mode_t KindOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
  }

  static constexpr const char* kVictimBytes = "a file of the user's that a link points at";
  dbf_fixture::ScratchDir victimDir;
  std::string victim;
  std::string undisturbed;
};

TEST_F(TempFiles, WhatIsPlantedInTheirPlaceIsNeitherFollowedNorOverwritten) {
  const std::vector<Case> cases = {
      {"link at the partial index", kPartFile, Planted::LinkToFile},
      {"dangling link at the partial index", kPartFile, Planted::DanglingLink},
      {"directory at the partial index", kPartFile, Planted::Directory},
      {"FIFO at the partial index", kPartFile, Planted::Fifo},
      {"link at the sort file", kSortFile, Planted::LinkToFile},
      {"dangling link at the sort file", kSortFile, Planted::DanglingLink},
      {"directory at the sort file", kSortFile, Planted::Directory},
      {"FIFO at the sort file", kSortFile, Planted::Fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plant(c);
    const mode_t kind = KindOf(dir.File(c.name));
    Use("NAMES.DBF");
    const std::set<std::string> before = Files();
    const int descriptors = OpenDescriptors();
    idx::Index_On(FirstFieldKey, "NAMES");
    const std::string opening = std::string_view(c.name) == kPartFile
                                    ? "Fehler beim Erstellen der Indexdatei: "
                                    : cp437("Schlüssel-Sortierfehler: ").str();
    EXPECT_EQ(Code(), 5);
    EXPECT_EQ(Text(), opening + Full(c.name) + cp437(" ist keine gewöhnliche Datei. [Index_On]"));
    // Nothing of the build is left; what was planted is there as it was.
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(KindOf(dir.File(c.name)), kind);
    EXPECT_TRUE(dbf_fixture::ReadBytes(victim) == kVictimBytes) << "the link's target was written";
    EXPECT_EQ(DirectoryEntries(victimDir.path()), std::set<std::string>{"victim"});
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(idx::Control(1), nullptr);
    dbf::CloseDatabases();
    std::filesystem::remove(dir.File(c.name));
  }
}

TEST_F(TempFiles, AFileLeftByABuildThatWasCutShortIsReplaced) {
  for (const char* name : {kPartFile, kSortFile}) {
    SCOPED_TRACE(name);
    Plant(Case{name, name, Planted::LeftoverFile});
    Use("NAMES.DBF");
    idx::Index_On(FirstFieldKey, "NAMES");
    EXPECT_EQ(Code(), 0);
    EXPECT_EQ(Files(), (std::set<std::string>{"NAMES.DBF", "NAMES.IND"}));
    EXPECT_TRUE(Bytes("NAMES.IND") == undisturbed) << "differs from an undisturbed build";
    dbf::CloseDatabases();
    ASSERT_EQ(::unlink(dir.File("NAMES.IND").c_str()), 0);
  }
}

// Whether some process waits for the flock of the file with this inode.
bool SomeoneWaitsFor(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string mark = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
  return false;
}

TEST_F(TempFiles, ASortFileThatALiveBuildHoldsIsWaitedForAndLeftAlone) {
  const std::string sort = dir.File(kSortFile);
  constexpr const char* kOwnersBytes = "the pages of another build";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t owner = ::fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    // Another build's process: it holds its sort file until the build here
    // waits for it, then finds it as it left it and removes it.
    int fd = ::open(sort.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ::write(fd, kOwnersBytes, std::strlen(kOwnersBytes)) < 0 ||
        ::flock(fd, LOCK_EX) != 0)
      ::_exit(3);
    struct stat own;
    ::fstat(fd, &own);
    (void)!::write(ready[1], "x", 1);
    for (int tries = 0; !SomeoneWaitsFor(own.st_ino); ++tries) {
      struct stat named;
      // Removed or replaced under its owner: the fault this guards against.
      if (::lstat(sort.c_str(), &named) != 0 || named.st_ino != own.st_ino) ::_exit(1);
      if (tries > 60000) ::_exit(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool intact = dbf_fixture::ReadBytes(sort) == kOwnersBytes;
    ::unlink(sort.c_str());
    ::_exit(intact ? 0 : 1);
  }
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  Use("NAMES.DBF");
  idx::Index_On(FirstFieldKey, "NAMES");
  int status = -1;
  ASSERT_EQ(::waitpid(owner, &status, 0), owner);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the other build's sort file was touched (" << status << ")";
  EXPECT_EQ(Code(), 0) << Text();
  EXPECT_EQ(Files(), (std::set<std::string>{"NAMES.DBF", "NAMES.IND"}));
  EXPECT_TRUE(Bytes("NAMES.IND") == undisturbed) << "differs from an undisturbed build";
}

}  // namespace
}  // namespace reliability
