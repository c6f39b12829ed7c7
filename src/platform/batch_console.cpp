// The console of a run without a screen (the queries of the command line):
// video memory is kept but shown nowhere, and no key ever arrives.
#include <time.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/system.h"

namespace platform {

namespace {
void Nothing() {}
bool NoKey() {
  return false;
}
// Nothing of a query waits for a key; should anything come to, it would
// wait forever for a key that no terminal can give.
void NoKeyToWaitFor() {
  std::fputs("vorelis: a key was awaited without a terminal\n", stderr);
  Halt(254);
}
int64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
void Delay(int ms) {
  timespec t = {ms / 1000, long(ms % 1000) * 1000000};
  while (nanosleep(&t, &t) != 0) {
  }
}
}  // namespace

const ConsoleBackend kBatchConsole = {"batch",        Nothing, Nothing, Nothing, NoKey,
                                      NoKeyToWaitFor, Now,     Delay,   Nothing};

}  // namespace platform
