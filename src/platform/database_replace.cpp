#include "platform/database_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "platform/files.h"
#include "platform/held_files.h"

namespace platform {

namespace {

constexpr const char* kJournalFirstLine = "VORELIS.JNL 1";

// One file of a replacement as the journal records it: the new file under
// its temporary name, identified by device and inode; the earlier file, if
// there was one, moves to the backup name before the new one takes its name.
struct Entry {
  std::string target, temp, backup;  // backup "-": there was no earlier file
  unsigned long long device = 0, inode = 0;
};

struct Journal {
  std::vector<Entry> entries;
  std::vector<std::string> drop;
};

std::string In(const std::string& dir, const std::string& name) {
  return dir + "/" + name;
}

// Whether the name stands for the new file of the entry.
bool IsNew(const std::string& path, const Entry& e) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == e.device && st.st_ino == e.inode;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A failure is told by the name of the data file it was about.
bool Rename(const std::string& from, const std::string& to, const std::string& about,
            ReplaceFailure& failure) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  failure.err = errno;
  failure.path = about;
  return false;
}

// Removes the files of dir whose names equal name ignoring case; with
// keep_exact the file spelled exactly as name stays. False with the
// failure when one could not be removed.
bool RemoveAnyCase(const std::string& dir, std::string_view name, bool keep_exact,
                   ReplaceFailure& failure) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    failure.err = errno;
    failure.path = dir;
    return false;
  }
  std::vector<std::string> doomed;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (SameNameIgnoringCase(entry, name) && !(keep_exact && entry == name))
      doomed.emplace_back(entry);
  }
  ::closedir(d);
  for (const std::string& f : doomed) {
    const std::string path = In(dir, f);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      failure.err = errno;
      failure.path = path;
      return false;
    }
  }
  return true;
}

// Puts the new file of one entry in place; done already when it is there.
bool Forward(const std::string& dir, const Entry& e, ReplaceFailure& failure) {
  const std::string target = In(dir, e.target);
  if (IsNew(target, e)) return true;
  if (!IsNew(In(dir, e.temp), e)) {
    failure.err = ENOENT;
    failure.path = In(dir, e.temp);
    return false;
  }
  if (e.backup != "-" && Exists(target) && !Rename(target, In(dir, e.backup), target, failure))
    return false;
  return Rename(In(dir, e.temp), target, target, failure);
}

// Puts the earlier file of one entry back.
bool Back(const std::string& dir, const Entry& e, ReplaceFailure& failure) {
  const std::string target = In(dir, e.target);
  if (IsNew(target, e) && !Rename(target, In(dir, e.temp), target, failure)) return false;
  if (e.backup != "-" && !Exists(target) && Exists(In(dir, e.backup)))
    return Rename(In(dir, e.backup), target, target, failure);
  return true;
}

// Every entry forward; should one fail, every entry back.
bool Carry(const std::string& dir, const Journal& j, ReplaceFailure& failure) {
  for (const Entry& e : j.entries) {
    if (Forward(dir, e, failure)) continue;
    ReplaceFailure undo;
    for (auto it = j.entries.rbegin(); it != j.entries.rend(); ++it)
      if (!Back(dir, *it, undo)) failure.rolledBack = false;
    SyncDirectory(dir);
    return false;
  }
  return true;
}

// After the renames: the files to drop and the other spellings go, then the
// journal, then the earlier files.
bool Finish(const std::string& dir, const Journal& j, ReplaceFailure& failure) {
  SyncDirectory(dir);
  for (const std::string& name : j.drop)
    if (!RemoveAnyCase(dir, name, false, failure)) return false;
  for (const Entry& e : j.entries)
    if (!RemoveAnyCase(dir, e.target, true, failure)) return false;
  SyncDirectory(dir);
  return true;
}

void RemoveBackups(const std::string& dir, const Journal& j) {
  for (const Entry& e : j.entries)
    if (e.backup != "-") ::unlink(In(dir, e.backup).c_str());
}

std::string JournalText(const Journal& j) {
  std::string text = std::string(kJournalFirstLine) + "\n";
  for (const Entry& e : j.entries)
    text += "file " + e.target + " " + e.temp + " " + e.backup + " " + std::to_string(e.device) +
            " " + std::to_string(e.inode) + "\n";
  for (const std::string& name : j.drop) text += "drop " + name + "\n";
  return text + "end\n";
}

bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A journal as written, or false when it is incomplete: then no rename had
// begun, for none begins before the whole journal is on the disk.
bool ParseJournal(const std::string& text, Journal& j) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kJournalFirstLine) return false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "end") return !j.entries.empty();
    if (kind == "file") {
      Entry e;
      if (!(words >> e.target >> e.temp >> e.backup >> e.device >> e.inode)) return false;
      if (!PlainName(e.target) || !PlainName(e.temp) || !PlainName(e.backup)) return false;
      j.entries.push_back(e);
    } else if (kind == "drop") {
      std::string name;
      if (!(words >> name) || !PlainName(name)) return false;
      j.drop.push_back(name);
    } else {
      return false;
    }
  }
  return false;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// A held journal: closing it lets the lock go.
struct ClosedOnExit {
  int fd;
  ~ClosedOnExit() { ::close(fd); }
};

// Opens the journal of dir and holds it, waiting for the process that holds
// it; -1 when there is none (or it is not a regular file).
int HoldJournal(const std::string& dir, void (*onInterrupt)()) {
  const std::string path = In(dir, kReplaceJournalName);
  for (;;) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {
    }, named{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return -1;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR)
      if (onInterrupt) onInterrupt();
    // The process that held it may have finished and removed it.
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino)
      return fd;
    ::close(fd);
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, off_t(text.size()))) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, std::size_t(n));
    if (text.size() > 1 << 16) break;  // no journal is this long
  }
  return text;
}

}  // namespace

bool ReplacementPending(const std::string& dir) {
  // Only a regular file is a journal: anything else at the name is none
  // that could be settled, and no replacement can write one there.
  struct stat st;
  return ::lstat(In(dir, kReplaceJournalName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReplaceFiles(const std::string& dir, const std::vector<NewFile>& files,
                  const std::vector<std::string>& drop, ReplaceFailure& failure) {
  failure = ReplaceFailure{};
  Journal j;
  j.drop = drop;
  struct Reserved {
    std::vector<std::string> names;
    ~Reserved() {
      for (const std::string& n : names) ::unlink(n.c_str());
    }
  } reserved;  // backup names not yet recorded in a journal on the disk
  for (const NewFile& f : files) {
    Entry e{f.target, f.temp, "-"};
    struct stat st;
    if (::lstat(In(dir, f.temp).c_str(), &st) != 0) {
      failure.err = errno;
      failure.path = In(dir, f.temp);
      return false;
    }
    e.device = st.st_dev;
    e.inode = st.st_ino;
    const std::string target = In(dir, f.target);
    if (::lstat(target.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) {
        failure.err = 0;
        failure.path = target;
        return false;
      }
      std::string backup;
      int fd = CreateHeldFile(dir, kReplaceTempPrefix, backup);
      if (fd < 0) {
        failure.err = errno;
        failure.path = dir;
        return false;
      }
      ::close(fd);
      reserved.names.push_back(backup);
      e.backup = backup.substr(dir.size() + 1);
    }
    j.entries.push_back(e);
  }

  // The journal is held while the replacement runs: a program that finds it
  // then waits instead of settling it.
  const std::string journal = In(dir, kReplaceJournalName);
  int fd = -1;
  for (;;) {
    fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      failure.err = errno;
      failure.path = journal;
      return false;
    }
    ::flock(fd, LOCK_EX);
    struct stat open {
    }, named{};
    if (::fstat(fd, &open) == 0 && ::lstat(journal.c_str(), &named) == 0 &&
        open.st_ino == named.st_ino && open.st_dev == named.st_dev)
      break;
    ::close(fd);  // taken for an incomplete one and removed meanwhile
  }
  const ClosedOnExit held{fd};
  if (!WriteAll(fd, JournalText(j)) || ::fsync(fd) != 0) {
    failure.err = errno;
    failure.path = journal;
    ::unlink(journal.c_str());
    return false;
  }
  SyncDirectory(dir);
  reserved.names.clear();  // from now on the journal names them
  if (!Carry(dir, j, failure)) {
    if (failure.rolledBack) {
      ::unlink(journal.c_str());
      SyncDirectory(dir);
      RemoveBackups(dir, j);
    }
    return false;
  }
  if (!Finish(dir, j, failure)) {
    // The new files are in place; what is left to do is left to the next
    // program that settles it.
    failure.rolledBack = false;
    return false;
  }
  ::unlink(journal.c_str());
  SyncDirectory(dir);
  RemoveBackups(dir, j);
  return true;
}

Settled SettleReplacement(const std::string& dir, ReplaceFailure& failure, void (*onInterrupt)()) {
  failure = ReplaceFailure{};
  int fd = HoldJournal(dir, onInterrupt);
  if (fd < 0) return Settled::Nothing;
  const ClosedOnExit held{fd};
  const std::string journal = In(dir, kReplaceJournalName);
  Journal j;
  Settled settled = Settled::RolledBack;
  if (ParseJournal(ReadAll(fd), j)) {
    if (Carry(dir, j, failure)) {
      if (!Finish(dir, j, failure)) return Settled::Failed;
      settled = Settled::Completed;
    } else if (!failure.rolledBack) {
      return Settled::Failed;
    }
  }
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT) {
    failure.err = errno;
    failure.path = journal;
    return Settled::Failed;
  }
  SyncDirectory(dir);
  RemoveBackups(dir, j);
  return settled;
}

void LockForReading(const std::string& dir, DatabaseLock& readers, void (*onInterrupt)()) {
  LockDatabaseDirectory(dir, LockKind::Shared, LockWait::Wait, readers, onInterrupt);
}

Settled SettleForReading(const std::string& dir, DatabaseLock& readers, ReplaceFailure& failure,
                         void (*onInterrupt)()) {
  failure = ReplaceFailure{};
  Settled last = Settled::Nothing;
  // Another import may be killed while this one is settled.
  while (ReplacementPending(dir)) {
    const bool locked = readers.fd >= 0;
    UnlockDatabase(readers);
    ScopedDatabaseLock writer;
    if (locked)
      LockDatabaseDirectory(dir, LockKind::Exclusive, LockWait::Wait, writer.lock, onInterrupt);
    const Settled settled = SettleReplacement(dir, failure, onInterrupt);
    UnlockDatabase(writer.lock);
    if (locked) LockForReading(dir, readers, onInterrupt);
    if (settled == Settled::Failed) return settled;
    if (settled != Settled::Nothing) last = settled;
  }
  return last;
}

}  // namespace platform
