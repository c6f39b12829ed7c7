#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace dbtools {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFirstAfter = std::chrono::seconds(1);
constexpr auto kEvery = std::chrono::milliseconds(250);

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void Show(Progress& p, Clock::time_point now) {
  std::string line = ProgressLine(p.program, p.count, p.what, Seconds(now - p.start));
  // Back to the start of the line and clear it; the new text may be shorter.
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  p.shown = true;
  p.last_shown = now;
}

}  // namespace

void StartProgress(Progress& p, const char* program, bool quiet) {
  p = Progress{};
  p.program = program;
  p.enabled = !quiet && isatty(STDERR_FILENO);
  p.start = Clock::now();
}

void ProgressStage(Progress& p, const char* what) {
  if (p.enabled && p.shown) Show(p, Clock::now());  // the last count of the stage before
  if (p.shown) {
    std::fputc('\n', stderr);
    p.shown = false;
  }
  p.what = what;
  p.count = 0;
  p.start = Clock::now();
}

void ProgressTick(Progress& p) {
  if (!p.enabled) return;
  Clock::time_point now = Clock::now();
  if (now - p.start < kFirstAfter) return;
  if (p.shown && now - p.last_shown < kEvery) return;
  Show(p, now);
}

void EndProgress(Progress& p) {
  if (!p.shown) return;
  Show(p, Clock::now());
  std::fputc('\n', stderr);
  p.shown = false;
}

std::string ProgressLine(const char* program, uint64_t count, const std::string& what,
                         double seconds) {
  char buf[160];
  if (seconds > 0)
    std::snprintf(buf, sizeof buf, "%s: %llu %s (%.0f per second)", program,
                  static_cast<unsigned long long>(count), what.c_str(), count / seconds);
  else
    std::snprintf(buf, sizeof buf, "%s: %llu %s", program, static_cast<unsigned long long>(count),
                  what.c_str());
  return buf;
}

}  // namespace dbtools
