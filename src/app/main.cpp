// VORELIS: looking up chemical substances by their trivial names.
#include <cstdio>
#include <string>

#include "app/menu.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "platform/settings.h"

int main() {
  // Reported before the screen takes over the terminal.
  for (const std::string& message : platform::LoadSettings()) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  platform::Start(platform::kTerminalConsole);
  app::StartLayers();
  app::StartApplication();
  app::MainMenu();
}
