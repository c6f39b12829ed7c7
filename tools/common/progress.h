// The progress line of a long run on standard error, as the tools users
// know show it: counts and a rate, rewritten in place. It appears only when
// standard error is a terminal, the run was not made quiet, and the work has
// taken longer than about a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace dbtools {

struct Progress {
  const char* program = "";
  bool enabled = false;  // a terminal, and not --quiet
  std::chrono::steady_clock::time_point start{}, last_shown{};
  bool shown = false;  // a line is on the terminal
  std::string what;    // "rows read", "records checked", ...
  uint64_t count = 0;
};

// Starts the progress of a run; enabled when fd 2 is a terminal and not quiet.
void StartProgress(Progress& p, const char* program, bool quiet);
// A new stage of the run: its counts start from 0.
void ProgressStage(Progress& p, const char* what);
// Looks at the clock and rewrites the line when it is due.
void ProgressTick(Progress& p);
// Counts done items; looks at the clock only every few thousand of them.
inline void ProgressStep(Progress& p, uint64_t items = 1) {
  uint64_t before = p.count;
  p.count += items;
  if (p.enabled && (before >> 12) != (p.count >> 12)) ProgressTick(p);
}
// Ends the line, if one was shown, so that what follows starts on its own.
void EndProgress(Progress& p);

// The text of a progress line: "vorelis-check: 1234567 records checked
// (617283 per second)".
std::string ProgressLine(const char* program, uint64_t count, const std::string& what,
                         double seconds);

}  // namespace dbtools
