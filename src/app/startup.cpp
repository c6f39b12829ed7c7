#include "app/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/appstate.h"
#include "app/menu.h"
#include "dbf/dbf.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/escape.h"
#include "platform/files.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace app {

int EnterDatabaseDirectory(const std::string& dir) {
  if (dir.empty()) return 0;
  if (::chdir(dir.c_str()) == 0) return 0;
  int err = errno;
  std::fprintf(stderr, "vorelis: cannot use the database directory %s: %s\n",
               platform::ShowUtf8(dir).c_str(), std::strerror(err));
  // DOS tells a missing directory from a refused one.
  return err == ENOENT || err == ENOTDIR ? 3 : platform::DosCodeFromErrno(err);
}

void StartLayers() {
  runtime::Start();
  dbf::Start();
  idx::Start();
  screen::Start();
  // The busy indicator's position follows the screen's coordinate mode.
  dbf::state.RowColMode = [] { return screen::state.RowColMode; };
  forms::Start();
  windows::Start();
}

void StartApplication() {
  StartState();
  platform::ConClrScr();
  if (menuActions.DatabaseInit) menuActions.DatabaseInit();
  screen::CursorOff();
  screen::SetGetColor(14, 4);
}

}  // namespace app
