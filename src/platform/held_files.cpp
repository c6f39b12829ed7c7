#include "platform/held_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr int kSuffixLength = 6;  // the XXXXXX of mkostemp

// Whether the name still stands for the open file.
bool StillNamed(int fd, const std::string& name) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Takes the exclusive flock of fd, waiting when wait is set.
bool Hold(int fd, bool wait, void (*onInterrupt)()) {
  while (::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
    if (onInterrupt) onInterrupt();
  }
  return true;
}

// Whether name is one CreateHeldFile makes with this prefix.
bool IsHeldFileName(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + kSuffixLength && name.substr(0, prefix.size()) == prefix;
}

}  // namespace

int ClaimFile(const std::string& name, File& file, bool& occupied, void (*onInterrupt)()) {
  occupied = false;
  constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  for (;;) {
    int fd = ::open(name.c_str(), kCreate, 0644);
    if (fd >= 0) {
      // Until the lock is had, another process may take the new file for a
      // leftover and remove it; then the name is made anew.
      Hold(fd, true, onInterrupt);
      if (StillNamed(fd, name)) {
        file.fd = fd;
        file.path = name;
        return 0;
      }
      ::close(fd);
      continue;
    }
    if (errno != EEXIST) return DosCodeFromErrno(errno);
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) continue;  // gone meanwhile
    if (!S_ISREG(st.st_mode)) {
      occupied = true;
      return 5;
    }
    int found = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (found < 0) {
      if (errno == ENOENT) continue;
      // Whether its owner lives cannot be told: it stays.
      return DosCodeFromErrno(errno);
    }
    // Its owner may be alive: then the wait lasts until the owner removes
    // it (or ends). The file is removed only while it is held here.
    Hold(found, true, onInterrupt);
    int rc = 0;
    if (StillNamed(found, name) && ::unlink(name.c_str()) != 0 && errno != ENOENT)
      rc = DosCodeFromErrno(errno);
    ::close(found);
    if (rc != 0) return rc;
  }
}

void ReleaseFile(File& file) {
  if (file.fd < 0) return;
  if (StillNamed(file.fd, file.path)) ::unlink(file.path.c_str());
  ::close(file.fd);
  file.fd = -1;
}

int CreateHeldFile(const std::string& dir, std::string_view prefix, std::string& path) {
  for (;;) {
    std::string pattern = dir + "/" + std::string(prefix) + std::string(kSuffixLength, 'X');
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    Hold(fd, true, nullptr);
    if (StillNamed(fd, pattern)) {
      path = pattern;
      return fd;
    }
    ::close(fd);
  }
}

void RemoveUnheldFiles(const std::string& dir, std::string_view prefix) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> candidates;
  while (dirent* e = ::readdir(d))
    if (IsHeldFileName(e->d_name, prefix)) candidates.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : candidates) {
    const std::string path = dir + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Hold(fd, false, nullptr) &&
        StillNamed(fd, path))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

}  // namespace platform
