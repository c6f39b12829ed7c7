// The GNU-style command line the database tools share: --help and --version
// on standard output with exit status 0, usage errors on standard error
// with exit status 2, and so is output that cannot be written.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

namespace dbtools {

inline constexpr int kExitUsage = 2;

// The long options every tool has, besides its own.
enum CommonOption { kOptionHelp = 256, kOptionVersion };

struct CommandLine {
  bool quiet = false;
  std::vector<std::string> operands;
};

// An option of a tool's own, given to ParseCommandLine: its short letter
// (or 0), its long name, whether it takes an argument and where it goes.
struct ToolOption {
  char letter;
  const char* name;
  std::string* argument;  // nullptr: a flag, set in *flag
  bool* flag;
};

// Parses argv: -q/--quiet, --help, --version and the tool's options.
// Returns -1 to go on, or the exit status the tool ends with (after the
// help, the version or a usage message).
int ParseCommandLine(int argc, char** argv, const char* program, void (*usage)(),
                     const std::vector<ToolOption>& options, CommandLine& line);

// "PROGRAM: message" and the hint to --help on standard error; returns 2.
int UsageError(const char* program, const std::string& message);

// Flushes standard output: 0 when all that was written to it got there;
// otherwise "PROGRAM: write error on standard output" on standard error and
// 2, for an answer that did not reach its reader is no answer.
int StandardOutputWritten(const char* program);

}  // namespace dbtools
