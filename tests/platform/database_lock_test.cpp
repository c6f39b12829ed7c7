// The lock of a database directory: one holder at a time (another handle of
// this process counts as another holder, as another process would), free
// again once released, never taken through a link or on a special file; and
// the identity of a data file, which changes when the file is replaced or
// rewritten.
#include "platform/database_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class DatabaseLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorelis-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return dir + "/" + name; }

  std::string dir;
};

TEST_F(DatabaseLockTest, OneHolderAtATime) {
  platform::DatabaseLock first, second;
  EXPECT_EQ(platform::LockDatabase(dir, platform::LockWait::Try, first).result,
            platform::LockResult::Held);
  EXPECT_TRUE(fs::is_regular_file(Path("VORELIS.LCK")));
  EXPECT_EQ(first.path, Path("VORELIS.LCK"));
  EXPECT_EQ(platform::LockDatabase(dir, platform::LockWait::Try, second).result,
            platform::LockResult::Busy);
  EXPECT_EQ(second.fd, -1);
  platform::UnlockDatabase(first);
  EXPECT_EQ(first.fd, -1);
  EXPECT_EQ(platform::LockDatabase(dir, platform::LockWait::Wait, second).result,
            platform::LockResult::Held);
  {
    // Released when the scope ends.
    platform::ScopedDatabaseLock scoped;
    EXPECT_EQ(platform::LockDatabase(dir, platform::LockWait::Try, scoped.lock).result,
              platform::LockResult::Busy);
  }
  platform::UnlockDatabase(second);
  {
    platform::ScopedDatabaseLock scoped;
    EXPECT_EQ(platform::LockDatabase(dir, platform::LockWait::Try, scoped.lock).result,
              platform::LockResult::Held);
  }
  EXPECT_EQ(platform::LockDatabase(dir, platform::LockWait::Try, first).result,
            platform::LockResult::Held);
  platform::UnlockDatabase(first);
}

TEST_F(DatabaseLockTest, NothingButARegularFileServesAsTheLockFile) {
  struct Case {
    const char* what;
    void (*plant)(const std::string& at, const std::string& dir);
  };
  const Case cases[] = {
      {"link to a file",
       [](const std::string& at, const std::string& dir) {
         std::ofstream(dir + "/target") << "kept";
         ASSERT_EQ(::symlink((dir + "/target").c_str(), at.c_str()), 0);
       }},
      {"dangling link",
       [](const std::string& at, const std::string& dir) {
         ASSERT_EQ(::symlink((dir + "/target").c_str(), at.c_str()), 0);
       }},
      {"directory",
       [](const std::string& at, const std::string&) { ASSERT_EQ(::mkdir(at.c_str(), 0755), 0); }},
      {"FIFO",
       [](const std::string& at, const std::string&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = Path("VORELIS.LCK");
    c.plant(at, dir);
    const bool hadTarget = fs::exists(Path("target"));
    platform::DatabaseLock lock;
    EXPECT_EQ(platform::LockDatabase(dir, platform::LockWait::Try, lock).result,
              platform::LockResult::NotAFile);
    EXPECT_EQ(lock.fd, -1);
    // Nothing was made or changed through the name.
    EXPECT_EQ(fs::exists(Path("target")), hadTarget);
    if (hadTarget) {
      EXPECT_EQ(fs::file_size(Path("target")), 4u);
    }
    fs::remove(at);
    fs::remove(Path("target"));
  }
}

// The directory's own lock: readers share it, the import has it alone, it
// makes no file, and a directory its user may not write locks all the same.
TEST_F(DatabaseLockTest, TheDirectoryLockIsSharedByReadersAndExclusiveForTheImport) {
  using platform::LockKind;
  using platform::LockResult;
  using platform::LockWait;
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  platform::DatabaseLock reader, other, writer;
  EXPECT_EQ(platform::LockDatabaseDirectory(dir, LockKind::Shared, LockWait::Try, reader).result,
            LockResult::Held);
  EXPECT_EQ(platform::LockDatabaseDirectory(dir, LockKind::Shared, LockWait::Try, other).result,
            LockResult::Held);
  EXPECT_EQ(platform::LockDatabaseDirectory(dir, LockKind::Exclusive, LockWait::Try, writer).result,
            LockResult::Busy);
  platform::UnlockDatabase(reader);
  platform::UnlockDatabase(other);
  EXPECT_EQ(platform::LockDatabaseDirectory(dir, LockKind::Exclusive, LockWait::Try, writer).result,
            LockResult::Held);
  EXPECT_EQ(platform::LockDatabaseDirectory(dir, LockKind::Shared, LockWait::Try, reader).result,
            LockResult::Busy);
  platform::UnlockDatabase(writer);
  EXPECT_TRUE(fs::is_empty(dir));
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  platform::LockOutcome missing =
      platform::LockDatabaseDirectory(Path("missing"), LockKind::Shared, LockWait::Try, reader);
  EXPECT_EQ(missing.result, LockResult::Failed);
  EXPECT_EQ(missing.code, 3);
}

TEST_F(DatabaseLockTest, AMissingDirectoryIsAFailureWithItsCode) {
  platform::DatabaseLock lock;
  platform::LockOutcome outcome =
      platform::LockDatabase(Path("missing"), platform::LockWait::Try, lock);
  EXPECT_EQ(outcome.result, platform::LockResult::Failed);
  EXPECT_EQ(outcome.code, 3);
}

TEST_F(DatabaseLockTest, TheIdentityOfAFileTellsItsReplacementAndItsChange) {
  const std::string data = Path("CHST.DBF");
  std::ofstream(data) << "first";
  platform::File open;
  ASSERT_EQ(platform::OpenFile(data, open), 0);
  const platform::FileIdentity opened = platform::IdentityOf(open);
  ASSERT_TRUE(opened.valid);
  EXPECT_EQ(platform::IdentityOf(data), opened);

  // Another file renamed over the name: the open file is what it was.
  std::ofstream(Path("new")) << "first";
  ASSERT_EQ(::rename(Path("new").c_str(), data.c_str()), 0);
  EXPECT_NE(platform::IdentityOf(data), opened);
  EXPECT_EQ(platform::IdentityOf(open), opened);
  platform::CloseFile(open);

  // The same file written again in place, to another size.
  ASSERT_EQ(platform::OpenFile(data, open), 0);
  const platform::FileIdentity before = platform::IdentityOf(open);
  std::ofstream(data, std::ios::app) << " and more";
  EXPECT_NE(platform::IdentityOf(data), before);
  platform::CloseFile(open);

  EXPECT_FALSE(platform::IdentityOf(Path("absent")).valid);
  EXPECT_FALSE(platform::IdentityOf(platform::File{}).valid);
}

}  // namespace
