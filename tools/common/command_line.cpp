#include "command_line.h"

#include <cstdio>

#include "text.h"

#ifndef VORELIS_VERSION
#define VORELIS_VERSION "unknown"
#endif

namespace dbtools {

int UsageError(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
               ShowUtf8(message).c_str(), program);
  return kExitUsage;
}

int StandardOutputWritten(const char* program) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: write error on standard output\n", program);
  return kExitUsage;
}

int ParseCommandLine(int argc, char** argv, const char* program, void (*usage)(),
                     const std::vector<ToolOption>& options, CommandLine& line) {
  std::vector<option> longopts = {{"quiet", no_argument, nullptr, 'q'},
                                  {"help", no_argument, nullptr, kOptionHelp},
                                  {"version", no_argument, nullptr, kOptionVersion}};
  std::string shortopts = ":q";
  for (std::size_t k = 0; k < options.size(); ++k) {
    const ToolOption& o = options[k];
    int value = o.letter ? o.letter : kOptionVersion + 1 + static_cast<int>(k);
    longopts.push_back({o.name, o.argument ? required_argument : no_argument, nullptr, value});
    if (o.letter) shortopts += std::string(1, o.letter) + (o.argument ? ":" : "");
  }
  longopts.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;  // the messages below name the program, not the path it was started by
  optind = 1;
  for (int c; (c = getopt_long(argc, argv, shortopts.c_str(), longopts.data(), nullptr)) != -1;) {
    std::string given = argv[optind - 1];
    bool long_option = given.rfind("--", 0) == 0;
    if (c == 'q') {
      line.quiet = true;
      continue;
    }
    if (c == kOptionHelp) {
      usage();
      return StandardOutputWritten(program);
    }
    if (c == kOptionVersion) {
      std::printf("%s (VORELIS) %s\n", program, VORELIS_VERSION);
      return StandardOutputWritten(program);
    }
    if (c == ':')
      return UsageError(program, "option '" +
                                     (long_option ? given : std::string("-") + char(optopt)) +
                                     "' requires an argument");
    if (c == '?') {
      if (!long_option)
        return UsageError(program, std::string("invalid option -- '") + char(optopt) + "'");
      if (optopt != 0)  // a known long option given an argument it does not take
        return UsageError(
            program, "option '" + given.substr(0, given.find('=')) + "' doesn't allow an argument");
      return UsageError(program, "unrecognized option '" + given + "'");
    }
    for (std::size_t k = 0; k < options.size(); ++k) {
      const ToolOption& o = options[k];
      if (c != (o.letter ? o.letter : kOptionVersion + 1 + static_cast<int>(k))) continue;
      if (o.argument)
        *o.argument = optarg;
      else
        *o.flag = true;
    }
  }
  line.operands.assign(argv + optind, argv + argc);
  return -1;
}

}  // namespace dbtools
