#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "import.h"
#include "platform/database_replace.h"
#include "platform/held_files.h"

namespace importer {

namespace {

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
int g_temp_fd[2] = {-1, -1};  // open, and held, until the replacement is done
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveTemporaries(int sig) {
  for (auto& t : g_temp)
    if (t[0]) unlink(t);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Creates a temporary file in dir, held as long as this import runs.
int CreateTemp(const std::string& dir, int slot, std::string& error) {
  if (dir.size() + platform::kReplaceTempPrefix.size() + 8 >= sizeof g_temp[slot]) {
    error = "directory name too long: " + dir;
    return -1;
  }
  std::string path;
  int fd = platform::CreateHeldFile(dir, platform::kReplaceTempPrefix, path);
  if (fd < 0) {
    error = "cannot create a file in " + dir + ": " + std::strerror(errno);
    return -1;
  }
  std::memcpy(g_temp[slot], path.c_str(), path.size() + 1);
  return fd;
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

// The temporary files of this import go; a name that no longer stands for
// the file written (it was renamed into place) stays.
void DropTemporaries() {
  for (int slot = 0; slot < 2; ++slot) {
    if (g_temp_fd[slot] >= 0) {
      platform::File held{g_temp_fd[slot], g_temp[slot]};
      platform::ReleaseFile(held);
    } else if (g_temp[slot][0]) {
      unlink(g_temp[slot]);
    }
    g_temp[slot][0] = '\0';
    g_temp_fd[slot] = -1;
  }
}

std::string Reason(const platform::ReplaceFailure& f) {
  return f.err == 0 ? f.path + " is not a regular file"
                    : "cannot replace " + f.path + ": " + std::strerror(f.err);
}

// Completes (or undoes) what an import that was killed left pending in dir.
bool SettleEarlier(const std::string& dir, std::string& error) {
  platform::ReplaceFailure failure;
  if (platform::SettleReplacement(dir, failure) != platform::Settled::Failed) return true;
  error = "an earlier import into " + dir + " cannot be completed: " + Reason(failure) +
          "; nothing replaced";
  return false;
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
  struct Dropped {
    bool keep = false;  // a replacement left pending names them
    ~Dropped() {
      if (!keep) DropTemporaries();
    }
  } dropped;
  if (!WriteTemp(dir, chst, 0, error) || !WriteTemp(dir, chtr, 1, error)) return false;
  // Not while a program opens the earlier files or builds an index from them.
  platform::ScopedDatabaseLock locked;
  if (!LockDirectory(dir, locked.lock, error) || !SettleEarlier(dir, error)) return false;
  // The files of imports that were killed; only while the lock shows that no
  // replacement runs, since one names its files only in its journal.
  if (locked.lock.fd >= 0) platform::RemoveUnheldFiles(dir, platform::kReplaceTempPrefix);
  // A signal is held back until the replacement is done, so that it removes
  // no file the replacement uses.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int sig : kCleanupSignals) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  struct Unblock {
    sigset_t* mask;
    ~Unblock() { sigprocmask(SIG_SETMASK, mask, nullptr); }
  } unblock{&previous};
  // The index files of the earlier files go with them, and so do data files
  // of an earlier database spelled in another case, which a case-insensitive
  // open would find.
  auto base = [&](int slot) { return std::string(g_temp[slot] + dir.size() + 1); };
  platform::ReplaceFailure failure;
  if (platform::ReplaceFiles(dir, {{"CHST.DBF", base(0)}, {"CHTR.DBF", base(1)}},
                             {"CHST.IND", "CHTR.IND"}, failure))
    return true;
  dropped.keep = !failure.rolledBack;
  error = Reason(failure) + (failure.rolledBack ? "; nothing replaced"
                                                : "; the next start or import in " + dir +
                                                      " completes the replacement");
  return false;
}

}  // namespace importer
