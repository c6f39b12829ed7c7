// VORELIS: looking up chemical substances by their trivial names.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/menu.h"
#include "app/query.h"
#include "app/startup.h"
#include "platform/escape.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "platform/standard_descriptors.h"
#include "platform/system.h"
#include "serve/serve.h"

int main(int argc, char** argv) {
  platform::OpenStandardDescriptors();
  app::CommandLine line = app::ParseCommandLine(argc, argv);
  switch (line.command) {
    case app::Command::kHelp:
      std::fputs(app::HelpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case app::Command::kVersion:
      std::fputs(app::VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case app::Command::kUsageError:
      std::fprintf(stderr, "vorelis: %s\n%sTry 'vorelis --help' for more information.\n",
                   platform::ShowUtf8(line.error).c_str(), app::UsageText().c_str());
      return app::kUsageStatus;
    default:
      break;
  }
  // Reported before the screen takes over the terminal; the program does not
  // start on settings it cannot take as they are written. A query goes on
  // when the problems concern only the printouts, which it never makes.
  bool query = line.command != app::Command::kScreen;
  std::vector<std::string> problems = platform::LoadSettings();
  for (const std::string& message : problems) std::fprintf(stderr, "%s\n", message.c_str());
  if (!problems.empty() && !(query && problems.size() == platform::state.settings.printoutProblems))
    return query ? app::kTroubleStatus : 1;
  if (int code = app::EnterDatabaseDirectory(app::DatabaseDirectory(line)); code != 0) {
    return query ? app::kTroubleStatus : platform::ExitStatus(code);
  }
  if (query) {
    platform::Start(platform::kBatchConsole);
    app::StartBatchLayers();
    platform::Halt(line.command == app::Command::kServe ? serve::Serve(line) : app::RunQuery(line));
  }
  platform::Start(platform::kTerminalConsole);
  app::StartLayers();
  app::StartApplication();
  app::MainMenu();
}
