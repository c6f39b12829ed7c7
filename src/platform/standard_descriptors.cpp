#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is fd itself, since the ones below it are open.
    // Inherited by children like any standard descriptor: no close-on-exec.
    int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened != fd) {
      // Without it the next open would take the free number: stop before that.
      static const char kMessage[] = "cannot open /dev/null on a closed standard descriptor\n";
      if (::write(2, kMessage, sizeof kMessage - 1) < 0) {
      }
      std::_Exit(2);
    }
  }
}

}  // namespace platform
