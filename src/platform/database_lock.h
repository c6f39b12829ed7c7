// Sharing one database directory between processes. Two advisory locks: the
// lock of the directory itself, held shared by every program while it opens
// the data and index files and exclusive by the import while it replaces
// them; and the lock file in the directory, held by whoever builds an index
// there. And the identity of a data file, by which a build notices that its
// file was replaced while it ran.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace platform {

inline constexpr const char* kDatabaseLockName = "VORELIS.LCK";

struct DatabaseLock {
  int fd = -1;  // -1: not held
  std::string path;
};

enum class LockWait { Wait, Try };

enum class LockResult {
  Held,        // the lock is this process's until UnlockDatabase
  Busy,        // LockWait::Try only: another process holds it
  NoLockFile,  // no lock can be had: the lock file cannot be made (a directory
               // without write right) or the file system has no advisory locks
  NotAFile,    // something other than a regular file holds the lock file's name
  Failed,      // another failure; `code` is its DOS code
};

struct LockOutcome {
  LockResult result;
  int code = 0;
};

// Takes the lock of the database in dir (the lock file is made when it is
// missing, and stays). With LockWait::Wait it blocks until the lock is free;
// a signal that interrupts the wait calls onInterrupt (if given), and the
// wait goes on should that return.
LockOutcome LockDatabase(const std::string& dir, LockWait wait, DatabaseLock& lock,
                         void (*onInterrupt)() = nullptr);
// Takes the lock of the directory dir itself. It needs no file of its own,
// so that a user who may only read the directory takes it as well, and no
// file planted in the directory can keep it from being had.
enum class LockKind { Shared, Exclusive };
LockOutcome LockDatabaseDirectory(const std::string& dir, LockKind kind, LockWait wait,
                                  DatabaseLock& lock, void (*onInterrupt)() = nullptr);
// Takes the exclusive lock of the existing file path (a data file, which
// every user of the database may read), waiting for it as LockDatabase does:
// in place of the lock file where that cannot be had.
LockOutcome LockExistingFile(const std::string& path, DatabaseLock& lock,
                             void (*onInterrupt)() = nullptr);
// Releases any of these locks.
void UnlockDatabase(DatabaseLock& lock);

// A lock held for a scope: released when the scope ends, a throw included.
struct ScopedDatabaseLock {
  DatabaseLock lock;
  ~ScopedDatabaseLock() { UnlockDatabase(lock); }
};

// What tells one state of a file from another: the file itself (device and
// inode), its size and its time of change.
struct FileIdentity {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t mtimeNs = 0;
  bool valid = false;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const File& file);         // the open file
FileIdentity IdentityOf(const std::string& path);  // what the name stands for now

}  // namespace platform
