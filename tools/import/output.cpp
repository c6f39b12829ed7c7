#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "import.h"

namespace importer {

namespace {

constexpr std::string_view kTempPrefix = ".vorelis-import-";
constexpr std::size_t kWriteBuffer = 1 << 20;

template <typename Records>
bool WriteRecords(const Records& records, std::span<const app::FieldLayout> layout, Date date,
                  const Sink& sink) {
  std::string out = dbtools::DbfHeaderBytes(layout, records.size(), date);
  out.reserve(kWriteBuffer + 512);
  for (const auto& r : records) {
    out.append(r.bytes.data(), r.bytes.size());
    if (out.size() >= kWriteBuffer) {
      if (!sink(out)) return false;
      out.clear();
    }
  }
  out += '\x1A';  // end-of-file mark
  return sink(out);
}

std::string Collect(const std::function<bool(const Sink&)>& write) {
  std::string bytes;
  write([&](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
  return bytes;
}

// Temporary files of the running import, removed when a signal ends it.
char g_temp[2][4096];
int g_temp_fd[2] = {-1, -1};  // open, and locked, until the renames are done
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveTemporaries(int sig) {
  for (auto& t : g_temp)
    if (t[0]) unlink(t);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Removes the temporary files of imports into dir that were killed before
// they could remove them. Each running import holds a lock on its own, so a
// file whose lock can be had belongs to no running import.
void RemoveLeftovers(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> candidates;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry.size() == kTempPrefix.size() + 6 &&
        entry.substr(0, kTempPrefix.size()) == kTempPrefix)
      candidates.emplace_back(entry);
  }
  closedir(d);
  for (const std::string& name : candidates) {
    std::string path = dir + "/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    close(fd);
  }
}

// Creates a temporary file in dir and locks it; fd stays open for writing.
int CreateTemp(const std::string& dir, int slot, std::string& error) {
  std::string pattern = dir + "/" + std::string(kTempPrefix) + "XXXXXX";
  if (pattern.size() >= sizeof g_temp[slot]) {
    error = "directory name too long: " + dir;
    return -1;
  }
  for (;;) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      error = "cannot create a file in " + dir + ": " + std::strerror(errno);
      return -1;
    }
    std::memcpy(g_temp[slot], name.data(), name.size());
    flock(fd, LOCK_EX);
    // Another import may have taken the new file for a leftover and removed
    // it before the lock was had; then the name is made anew.
    struct stat mine {
    }, named{};
    if (fstat(fd, &mine) == 0 && lstat(name.data(), &named) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev)
      return fd;
    close(fd);
  }
}

bool WriteTemp(const std::string& dir, const FileWriter& write, int slot, std::string& error) {
  int fd = CreateTemp(dir, slot, error);
  if (fd < 0) return false;
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  int saved = errno;
  ok = ok && write([&](std::string_view bytes) {
         std::size_t done = 0;
         while (done < bytes.size()) {
           ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
           if (n < 0 && errno == EINTR) continue;
           if (n <= 0) {
             saved = n < 0 ? errno : ENOSPC;
             return false;
           }
           done += static_cast<std::size_t>(n);
         }
         return true;
       });
  if (ok && fsync(fd) != 0) {
    ok = false;
    saved = errno;
  }
  g_temp_fd[slot] = fd;
  if (!ok) error = "cannot write " + std::string(g_temp[slot]) + ": " + std::strerror(saved);
  return ok;
}

// Removes the files of dir whose names equal name ignoring case; with
// keep_exact the file spelled exactly as name stays.
bool RemoveAnyCase(const std::string& dir, std::string_view name, bool keep_exact,
                   std::string& error) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    error = "cannot read the directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> doomed;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (dbtools::SameNameIgnoringCase(entry, name) && !(keep_exact && entry == name))
      doomed.emplace_back(entry);
  }
  closedir(d);
  for (const std::string& f : doomed) {
    std::string path = dir + "/" + f;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

bool WriteChst(const Database& db, Date date, const Sink& sink) {
  return WriteRecords(db.substances, app::kChstLayout, date, sink);
}

bool WriteChtr(const Database& db, Date date, const Sink& sink) {
  return WriteRecords(db.names, app::kChtrLayout, date, sink);
}

std::string ChstFile(const Database& db, Date date) {
  return Collect([&](const Sink& sink) { return WriteChst(db, date, sink); });
}

std::string ChtrFile(const Database& db, Date date) {
  return Collect([&](const Sink& sink) { return WriteChtr(db, date, sink); });
}

bool ReplaceDatabase(const std::string& dir, const std::string& chst, const std::string& chtr,
                     std::string& error) {
  return ReplaceDatabase(
      dir, [&](const Sink& sink) { return sink(chst); },
      [&](const Sink& sink) { return sink(chtr); }, error);
}

bool ReplaceDatabase(const std::string& dir, const FileWriter& chst, const FileWriter& chtr,
                     std::string& error) {
  struct sigaction sa {};
  sa.sa_handler = RemoveTemporaries;
  sigemptyset(&sa.sa_mask);
  for (int sig : kCleanupSignals) sigaction(sig, &sa, nullptr);
  // Beyond the file-size limit a write is to fail (and be reported), not to
  // end the process.
  signal(SIGXFSZ, SIG_IGN);
  auto drop_temporaries = [] {
    for (int slot = 0; slot < 2; ++slot) {
      if (g_temp[slot][0]) unlink(g_temp[slot]);
      g_temp[slot][0] = '\0';
      if (g_temp_fd[slot] >= 0) close(g_temp_fd[slot]);
      g_temp_fd[slot] = -1;
    }
  };
  RemoveLeftovers(dir);
  if (!WriteTemp(dir, chst, 0, error) || !WriteTemp(dir, chtr, 1, error)) {
    drop_temporaries();
    return false;
  }
  // Not while a program builds an index from the earlier files.
  platform::ScopedDatabaseLock locked;
  if (!LockDirectory(dir, locked.lock, error)) {
    drop_temporaries();
    return false;
  }
  // The index files go first: should the renames fail, the earlier data
  // files are still there and the program rebuilds their indexes; an index
  // left beside new data files would point at the wrong records.
  if (!RemoveAnyCase(dir, "CHST.IND", false, error) ||
      !RemoveAnyCase(dir, "CHTR.IND", false, error)) {
    drop_temporaries();
    return false;
  }
  const std::string chst_path = dir + "/CHST.DBF", chtr_path = dir + "/CHTR.DBF";
  // A signal between the two renames would pair new master data with old
  // names; it is held back until both are done.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int sig : kCleanupSignals) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  struct Unblock {
    sigset_t* mask;
    ~Unblock() { sigprocmask(SIG_SETMASK, mask, nullptr); }
  } unblock{&previous};
  const std::string* targets[2] = {&chst_path, &chtr_path};
  for (int slot = 0; slot < 2; ++slot) {
    if (rename(g_temp[slot], targets[slot]->c_str()) != 0) {
      error = "cannot rename " + std::string(g_temp[slot]) + " to " + *targets[slot] + ": " +
              std::strerror(errno);
      drop_temporaries();
      return false;
    }
    g_temp[slot][0] = '\0';
  }
  drop_temporaries();
  // Data files of an earlier database spelled in another case would be found
  // by a case-insensitive open; remove them so that only the new ones remain.
  if (!RemoveAnyCase(dir, "CHST.DBF", true, error) || !RemoveAnyCase(dir, "CHTR.DBF", true, error))
    return false;
  if (int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

}  // namespace importer
