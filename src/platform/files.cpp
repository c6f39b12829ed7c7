#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/platform.h"

namespace platform {

namespace {
std::string DirOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// DOS names are case-insensitive: find the one entry that matches ignoring case.
std::string CaseInsensitiveMatch(const std::string& name) {
  auto slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string dir = DirOf(name);
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0) {
      found = slash == std::string::npos ? std::string(e->d_name)
                                         : name.substr(0, slash + 1) + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}
}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[k]) != up(b[k])) return false;
  }
  return true;
}

int DosCodeFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    case EIO:
      return 100;
    default:
      return 31;  // general failure
  }
}

std::string ResolveExisting(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) == 0) return name;
  std::string match = CaseInsensitiveMatch(name);
  return match.empty() ? name : match;
}

int OpenFile(const std::string& name, File& file) {
  std::string path = ResolveExisting(name);
  // Without waiting at a FIFO for a writer (no effect on a regular file).
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) {
      // DOS tells a missing directory from a missing file.
      struct stat st;
      if (::stat(DirOf(path).c_str(), &st) != 0) return 3;
    }
    return DosCodeFromErrno(err);
  }
  // Only a regular file is one of the program's files: a FIFO or a device
  // might never answer or never end. Refused like a directory.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  file.fd = fd;
  file.path = path;
  return 0;
}

namespace {
// The result of creating name: the file, or the DOS code of errno.
int Created(int fd, const std::string& name, File& file) {
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return 3;
    return DosCodeFromErrno(err);
  }
  file.fd = fd;
  file.path = name;
  return 0;
}
}  // namespace

int CreateNewFile(const std::string& name, File& file, bool& occupied) {
  occupied = false;
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(name.c_str(), kFlags, 0644);
  if (fd < 0 && errno == EEXIST) {
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      occupied = true;
      return 5;
    }
    // A leftover: removed, then created afresh. Should something else take
    // the name in between, the exclusive create fails and it is reported.
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) return DosCodeFromErrno(errno);
    fd = ::open(name.c_str(), kFlags, 0644);
    if (fd < 0 && errno == EEXIST) {
      occupied = true;
      return 5;
    }
  }
  return Created(fd, name, file);
}

int ReadAt(File& file, uint64_t offset, void* buffer, std::size_t count, std::size_t* got) {
  if (got) *got = 0;
  if (file.fd < 0) return 6;
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(file.fd, static_cast<char*>(buffer) + done, count - done,
                        static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EBADF ? 6 : 100;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (got) *got = done;
  return 0;
}

namespace {
int SystemWriteAt(File& file, uint64_t offset, const void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(file.fd, static_cast<const char*>(buffer) + done, count - done,
                         static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = DosCodeFromErrno(errno);
      return code == 31 ? 101 : code;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
}  // namespace

int WriteAt(File& file, uint64_t offset, const void* buffer, std::size_t count) {
  if (file.fd < 0) return 6;
  return state.files->writeAt(file, offset, buffer, count);
}

int FileSize(File& file, uint64_t* size) {
  struct stat st;
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return 6;
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

namespace {
// A failed sync is a failed write.
int SyncFault(int err) {
  int code = DosCodeFromErrno(err);
  return code == 31 ? 101 : code;
}
}  // namespace

namespace {
int SystemSync(File& file) {
  while (::fsync(file.fd) != 0) {
    if (errno != EINTR) return SyncFault(errno);
  }
  return 0;
}
void Nothing() {}
}  // namespace

const FileBackend kSystemFiles = {"system", Nothing, SystemWriteAt, SystemSync};

int SyncFile(File& file) {
  if (file.fd < 0) return 6;
  return state.files->sync(file);
}

int SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosCodeFromErrno(errno);
  int rc = 0;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A file system that cannot sync a directory keeps its entries by itself.
    if (errno != EINVAL) rc = SyncFault(errno);
    break;
  }
  ::close(fd);
  return rc;
}

int SyncDirectoryOf(const std::string& path) {
  return SyncDirectory(DirOf(path));
}

int CloseFile(File& file) {
  if (file.fd < 0) return 6;
  int rc = ::close(file.fd);
  file.fd = -1;
  return rc == 0 ? 0 : DosCodeFromErrno(errno);
}

int EraseFile(const std::string& name) {
  std::string path = ResolveExisting(name);
  if (::unlink(path.c_str()) != 0) return DosCodeFromErrno(errno);
  return 0;
}

int RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return DosCodeFromErrno(errno);
  return 0;
}

bool FileExists(const std::string& name) {
  struct stat st;
  std::string path = ResolveExisting(name);
  // Any entry but a directory, as a DOS directory search finds one: a FIFO
  // or a device at the name is found, and then refused when it is opened.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ExpandPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return name;
  std::string base(cwd);
  if (base != "/") base += '/';
  std::string rest = name;
  while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
  return base + rest;
}

void SplitPath(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
  auto slash = path.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  dir = path.substr(0, start);
  std::string file = path.substr(start);
  auto dot = file.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    name = file;
    ext.clear();
  } else {
    name = file.substr(0, dot);
    ext = file.substr(dot);  // with its point, as the DOS split gives it
  }
}

}  // namespace platform
