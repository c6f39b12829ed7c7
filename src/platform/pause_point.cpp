#include "platform/pause_point.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/video.h"

namespace platform {

namespace {
const char* PauseFile() {
  const char* path = std::getenv("VORELIS_BUILD_PAUSE_FILE");
  return path && *path ? path : nullptr;
}
}  // namespace

namespace {
// The positive number in the variable at, when the variable file names a
// pause file too; otherwise 0.
long PausePosition(const char* at_variable, const char* file_variable) {
  const char* at = std::getenv(at_variable);
  const char* file = std::getenv(file_variable);
  if (!at || !file || !*file) return 0;
  char* end = nullptr;
  long n = std::strtol(at, &end, 10);
  return end != at && *end == '\0' && n > 0 ? n : 0;
}
}  // namespace

int32_t BuildPauseRecord() {
  long record = PausePosition("VORELIS_BUILD_PAUSE_AT", "VORELIS_BUILD_PAUSE_FILE");
  return record <= INT32_MAX ? int32_t(record) : 0;
}

int64_t ImportPauseRow() {
  return PausePosition("VORELIS_IMPORT_PAUSE_AT", "VORELIS_IMPORT_PAUSE_FILE");
}

namespace {
// Creates the pause file and waits while it exists; false when it could not
// be made.
bool PauseAt(const char* path, std::string_view what, void (*meanwhile)()) {
  // Written under a name of its own and then renamed: whoever sees the file
  // finds it whole.
  const std::string part = std::string(path) + ".new";
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string line = std::to_string(::getpid()) + " " + std::string(what) + "\n";
  bool written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
  ::close(fd);
  if (!written || ::rename(part.c_str(), path) != 0) {
    ::unlink(part.c_str());
    return false;
  }
  struct stat st;
  while (::stat(path, &st) == 0) {
    if (meanwhile) meanwhile();
    ::poll(nullptr, 0, 10);
  }
  return true;
}
}  // namespace

void PauseBuild(std::string_view what) {
  const char* path = PauseFile();
  // Shows the screen and acts on a signal that has come.
  if (!path || !PauseAt(path, what, PresentScreenNow)) return;
  // The pause comes once: later builds of this process, and the programs it
  // starts, run on.
  ::unsetenv("VORELIS_BUILD_PAUSE_AT");
}

void PauseIfAsked(const char* variable) {
  const char* path = std::getenv(variable);
  if (path && *path) PauseAt(path, variable, nullptr);
}

}  // namespace platform
