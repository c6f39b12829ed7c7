#include "targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dbf_file.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "text.h"

namespace exporter {

namespace {

constexpr const char* kDatabaseFiles[] = {"CHST.DBF", "CHTR.DBF", "CHST.IND", "CHTR.IND"};
// The temporary files, each held while it is written (see held_files.h).
constexpr std::string_view kTemporaryPrefix = ".vorelis-export.";

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity& o) const { return dev == o.dev && ino == o.ino; }
};

bool IdentityOf(const std::string& path, Identity& id, struct stat* st = nullptr) {
  struct stat s {};
  if (stat(path.c_str(), &s) != 0) return false;
  id = {s.st_dev, s.st_ino};
  if (st) *st = s;
  return true;
}

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The directory part of a name ("." when it has none) and the rest.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string BaseOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Shown(const std::string& name) {
  return '\'' + dbtools::ShowUtf8(name) + '\'';
}

}  // namespace

std::string RefusedTargets(const std::string& dir, std::vector<Target>& targets) {
  struct DatabaseFile {
    const char* name;
    Identity id;
  };
  std::vector<DatabaseFile> database;
  for (const char* name : kDatabaseFiles) {
    std::string found = dbtools::FindAnyCase(dir, name);
    Identity id;
    if (!found.empty() && IdentityOf(dir + "/" + found, id)) database.push_back({name, id});
  }
  Identity dir_id;
  const bool dir_known = IdentityOf(dir, dir_id);
  const std::string refusal = ": vorelis-export never writes over the database it reads";

  std::vector<Identity> existing(targets.size());
  std::vector<bool> exists(targets.size(), false);
  for (std::size_t k = 0; k < targets.size(); ++k) {
    Target& t = targets[k];
    // A name that leads to a file stands for that file, through any link; a
    // new file goes into the directory its name gives.
    std::string resolved = Canonical(t.given);
    exists[k] = !resolved.empty() && IdentityOf(resolved, existing[k]);
    if (exists[k]) {
      t.path = resolved;
      for (const DatabaseFile& f : database)
        if (f.id == existing[k])
          return Shown(t.given) + " is " + f.name + " of the database in " + Shown(dir) + refusal;
    } else {
      std::string parent = Canonical(DirectoryOf(t.given));
      t.path = parent.empty() ? t.given : parent + "/" + BaseOf(t.given);
      Identity parent_id;
      bool in_database =
          dir_known && IdentityOf(DirectoryOf(t.given), parent_id) && parent_id == dir_id;
      for (const char* name : kDatabaseFiles)
        if (in_database && platform::SameNameIgnoringCase(BaseOf(t.given), name))
          return Shown(t.given) + " would be " + name + " of the database in " + Shown(dir) +
                 refusal;
    }
    for (std::size_t j = 0; j < k; ++j)
      if (t.path == targets[j].path || (exists[k] && exists[j] && existing[k] == existing[j]))
        return Shown(targets[j].given) + " and " + Shown(t.given) + " are the same file";
  }
  return {};
}

bool OpenTarget(Target& t, std::string& error) {
  struct stat st {};
  const bool exists = stat(t.path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = "cannot create " + Shown(t.given) + ": it is a directory";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or FIFO such as /dev/stdout cannot be replaced; nor can it be
    // a data file, which is a regular file.
    t.in_place = true;
    t.fd = open(t.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (t.fd >= 0) return true;
    error = "cannot open " + Shown(t.given) + ": " + std::strerror(errno);
    return false;
  }
  // What exports that were killed left there; never a file that a running
  // one still holds.
  const std::string dir = DirectoryOf(t.path);
  platform::RemoveUnheldFiles(dir, kTemporaryPrefix);
  t.fd = platform::CreateHeldFile(dir, kTemporaryPrefix, t.temporary);
  if (t.fd < 0) {
    error = "cannot create " + Shown(t.given) + ": " + std::strerror(errno);
    return false;
  }
  // The file keeps the permissions of the one it replaces; a new one gets
  // those a plain create would give.
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(t.fd, mode) != 0) {
    error = "cannot create " + Shown(t.given) + ": " + std::strerror(errno);
    DiscardTarget(t);
    return false;
  }
  return true;
}

bool FinishTarget(Target& t, std::string& error) {
  int failure = 0;
  if (t.in_place) {
    if (close(t.fd) != 0) failure = errno;
    t.fd = -1;
  } else if (fsync(t.fd) != 0) {
    // The file stays open, and so held, until it has its name.
    failure = errno;
  }
  if (failure == 0) return true;
  error = "cannot write " + Shown(t.given) + ": " + std::strerror(failure);
  DiscardTarget(t);
  return false;
}

bool PlaceTarget(Target& t, std::string& error) {
  if (t.in_place) return true;
  if (rename(t.temporary.c_str(), t.path.c_str()) != 0) {
    error = "cannot replace " + Shown(t.given) + ": " + std::strerror(errno);
    DiscardTarget(t);
    return false;
  }
  t.temporary.clear();
  close(t.fd);  // its data are on the disk already
  t.fd = -1;
  return true;
}

void DiscardTarget(Target& t) {
  // The name goes before the hold, so that nobody takes it for a leftover.
  if (!t.temporary.empty()) unlink(t.temporary.c_str());
  t.temporary.clear();
  if (t.fd >= 0) close(t.fd);
  t.fd = -1;
}

}  // namespace exporter
