// A pause point for the end-to-end tests, outside the programs: preloaded
// into a program (LD_PRELOAD), it holds the program at one of its calls to
// the system, so that a test can act while a long step is in progress,
// whatever the speed of the machine. The programs themselves hold nothing
// of it.
//
// VORELIS_TEST_PAUSE="WHEN NAME N" pauses once, at the Nth call of the kind
// WHEN on a file whose last path component is NAME:
//   after-open     after an open of the file
//   after-create   after an open that has created the file
//   before-open    before an open of the file
//   before-rename  before a rename from or to the file
// The pause creates the file VORELIS_TEST_PAUSE_FILE, holding the process id
// and the file's path, and waits as long as it exists, or until a signal
// reaches the waiting thread: the program then goes on and acts on the
// signal as it would have without the pause.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class When { None, AfterOpen, AfterCreate, BeforeOpen, BeforeRename };

struct PausePoint {
  When when = When::None;
  std::string name;
  long nth = 0;
  const char* file = nullptr;
};
// Calls that matched so far, and whether the pause has come.
std::atomic<long> seen{0};
std::atomic<bool> done{false};

PausePoint& Point() {
  static PausePoint point = [] {
    PausePoint p;
    const char* asked = std::getenv("VORELIS_TEST_PAUSE");
    p.file = std::getenv("VORELIS_TEST_PAUSE_FILE");
    if (!asked || !p.file || !*p.file) return p;
    std::string_view s = asked;
    auto space = s.find(' '), last = s.rfind(' ');
    if (space == s.npos || last == space) return p;
    std::string_view when = s.substr(0, space);
    p.name = std::string(s.substr(space + 1, last - space - 1));
    p.nth = std::strtol(std::string(s.substr(last + 1)).c_str(), nullptr, 10);
    if (when == "after-open") p.when = When::AfterOpen;
    if (when == "after-create") p.when = When::AfterCreate;
    if (when == "before-open") p.when = When::BeforeOpen;
    if (when == "before-rename") p.when = When::BeforeRename;
    return p;
  }();
  return point;
}

template <typename F>
F Next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

using OpenFn = int (*)(const char*, int, ...);
using RenameFn = int (*)(const char*, const char*);

bool Names(const char* path, const std::string& name) {
  if (!path) return false;
  const char* slash = std::strrchr(path, '/');
  return name == (slash ? slash + 1 : path);
}

// Creates the pause file (whole, under a name of its own first) and waits.
void Pause(const char* path) {
  PausePoint& p = Point();
  const int saved = errno;
  static const OpenFn open = Next<OpenFn>("open");
  static const RenameFn rename = Next<RenameFn>("rename");
  const std::string part = std::string(p.file) + ".new";
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string line = std::to_string(::getpid()) + " " + path + "\n";
    bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    ::close(fd);
    if (written && rename(part.c_str(), p.file) == 0) {
      struct stat st;
      while (::stat(p.file, &st) == 0) {
        if (::poll(nullptr, 0, 10) < 0 && errno == EINTR) break;
      }
    } else {
      ::unlink(part.c_str());
    }
  }
  errno = saved;
}

// Whether this call is the one to pause at.
bool Due(When when, const char* path, const char* other = nullptr) {
  PausePoint& p = Point();
  if (p.when != when || done.load() || !(Names(path, p.name) || Names(other, p.name))) return false;
  if (seen.fetch_add(1) + 1 != p.nth) return false;
  return !done.exchange(true);
}

int Opened(const char* path, int flags, mode_t mode) {
  if (Due(When::BeforeOpen, path)) Pause(path);
  static const OpenFn real = Next<OpenFn>("open");
  int fd = real(path, flags, mode);
  if (fd >= 0 &&
      (Due(When::AfterOpen, path) || ((flags & O_CREAT) && Due(When::AfterCreate, path))))
    Pause(path);
  return fd;
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, unsigned)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return Opened(path, flags, mode);
}

// The same call under its large-file name.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int rename(const char* from, const char* to) {
  if (Due(When::BeforeRename, from, to)) Pause(to);
  static const RenameFn real = Next<RenameFn>("rename");
  return real(from, to);
}

}  // extern "C"
