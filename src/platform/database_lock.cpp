#include "platform/database_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.device = uint64_t(st.st_dev);
  id.inode = uint64_t(st.st_ino);
  id.size = uint64_t(st.st_size);
  id.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.valid = true;
  return id;
}

// The lock file, opened without following a link and without blocking on a
// FIFO; a user who may not write it still locks it through a reading handle.
int OpenLockFile(const std::string& path, LockOutcome& outcome) {
  constexpr int kCommon = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kCommon, 0666);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    fd = ::open(path.c_str(), O_RDONLY | kCommon);
    if (fd < 0 && (errno == ENOENT || errno == EACCES || errno == EPERM)) {
      outcome.result = LockResult::NoLockFile;
      return -1;
    }
  }
  if (fd < 0) {
    if (errno == ELOOP || errno == EISDIR || errno == ENXIO) {
      outcome.result = LockResult::NotAFile;
    } else {
      outcome.result = LockResult::Failed;
      outcome.code = errno == ENOENT ? 3 : DosCodeFromErrno(errno);
    }
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    outcome.result = LockResult::NotAFile;
    return -1;
  }
  return fd;
}

// Takes the flock of fd for lock; fd is closed when it cannot be had.
LockOutcome TakeFlock(int fd, int operation, LockWait wait, DatabaseLock& lock, std::string path,
                      void (*onInterrupt)()) {
  LockOutcome outcome{LockResult::Held};
  if (wait == LockWait::Try) operation |= LOCK_NB;
  while (::flock(fd, operation) != 0) {
    if (errno == EINTR) {
      if (onInterrupt) onInterrupt();
      continue;
    }
    // A file system without advisory locks is one where no lock can be had,
    // like a directory that cannot hold the lock file.
    const bool unsupported = errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
    outcome.result = errno == EWOULDBLOCK ? LockResult::Busy
                     : unsupported        ? LockResult::NoLockFile
                                          : LockResult::Failed;
    outcome.code = DosCodeFromErrno(errno);
    ::close(fd);
    return outcome;
  }
  lock.fd = fd;
  lock.path = std::move(path);
  return outcome;
}

}  // namespace

LockOutcome LockDatabase(const std::string& dir, LockWait wait, DatabaseLock& lock,
                         void (*onInterrupt)()) {
  LockOutcome outcome{LockResult::Held};
  if (lock.fd >= 0) return outcome;
  std::string path = (dir.empty() ? std::string(".") : dir);
  if (path.back() != '/') path += '/';
  path += kDatabaseLockName;
  int fd = OpenLockFile(path, outcome);
  if (fd < 0) return outcome;
  return TakeFlock(fd, LOCK_EX, wait, lock, path, onInterrupt);
}

LockOutcome LockDatabaseDirectory(const std::string& dir, LockKind kind, LockWait wait,
                                  DatabaseLock& lock, void (*onInterrupt)()) {
  LockOutcome outcome{LockResult::Held};
  if (lock.fd >= 0) return outcome;
  const std::string path = dir.empty() ? std::string(".") : dir;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A directory the user may search but not read cannot be locked.
    outcome.result = errno == EACCES ? LockResult::NoLockFile : LockResult::Failed;
    outcome.code = errno == ENOENT ? 3 : DosCodeFromErrno(errno);
    return outcome;
  }
  return TakeFlock(fd, kind == LockKind::Shared ? LOCK_SH : LOCK_EX, wait, lock, path, onInterrupt);
}

LockOutcome LockExistingFile(const std::string& path, DatabaseLock& lock, void (*onInterrupt)()) {
  LockOutcome outcome{LockResult::Held};
  if (lock.fd >= 0) return outcome;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    outcome.result = LockResult::Failed;
    outcome.code = DosCodeFromErrno(errno);
    return outcome;
  }
  return TakeFlock(fd, LOCK_EX, LockWait::Wait, lock, path, onInterrupt);
}

void UnlockDatabase(DatabaseLock& lock) {
  if (lock.fd < 0) return;
  // Closing the only handle releases the lock.
  ::close(lock.fd);
  lock.fd = -1;
}

FileIdentity IdentityOf(const File& file) {
  struct stat st;
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return {};
  return FromStat(st);
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return FromStat(st);
}

}  // namespace platform
