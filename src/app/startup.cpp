#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/appstate.h"
#include "app/database.h"
#include "app/installation.h"
#include "app/menu.h"
#include "dbf/dbf.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/database_replace.h"
#include "platform/escape.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace app {

namespace {

// Whether the current directory can be the database: an entry of the
// master data file's name in any case and of any kind (one that cannot be
// opened gets the halt that says why), or a replacement of the files that a
// killed import left pending, which the start settles.
bool HoldsDatabase() {
  struct stat st;
  return ::lstat(platform::ResolveExisting("CHST.DBF").c_str(), &st) == 0 ||
         platform::ReplacementPending(".");
}

// A user who started the program where no database is, without naming one,
// learns where it looked and how to name one, before any screen.
void ReportNoDatabase() {
  std::string settingsFile = platform::state.settings.path;
  if (settingsFile.empty()) {
    std::string user = platform::UserSettingsPath();
    settingsFile = (user.empty() ? "" : user + " or ") + platform::kSystemSettingsPath;
  }
  const std::string demo = platform::ShowUtf8(installation::kDemoDir);
  struct stat st;
  const bool demoThere =
      ::stat((std::string(installation::kDemoDir) + "/CHST.DBF").c_str(), &st) == 0;
  std::string text = "vorelis: no database named, and none in the current directory " +
                     platform::ShowUtf8(CurrentDirectory()) +
                     " (no CHST.DBF there)\n"
                     "Name the database directory in one of three ways:\n"
                     "  vorelis -d DIR (or --database=DIR)\n"
                     "  the environment variable VORELIS_DATABASE=DIR\n"
                     "  the line \"database = DIR\" in the settings file " +
                     platform::ShowUtf8(settingsFile) + "\n";
  if (demoThere)
    text += "The installed demo database: vorelis -d " + demo + "\n";
  else
    text += "The demo database belongs in " + demo +
            ", where the installation puts it, but it is not there.\n";
  std::fputs(text.c_str(), stderr);
}

}  // namespace

int EnterDatabaseDirectory(const std::string& dir) {
  if (dir.empty()) {
    if (HoldsDatabase()) return 0;
    ReportNoDatabase();
    return 2;
  }
  if (::chdir(dir.c_str()) == 0) return 0;
  int err = errno;
  std::fprintf(stderr, "vorelis: cannot use the database directory %s: %s\n",
               platform::ShowUtf8(dir).c_str(), std::strerror(err));
  // DOS tells a missing directory from a refused one.
  return err == ENOENT || err == ENOTDIR ? 3 : platform::DosCodeFromErrno(err);
}

void StartBatchLayers() {
  runtime::Start();
  dbf::Start();
  idx::Start();
  screen::Start();
  // The busy indicator's position follows the screen's coordinate mode.
  dbf::state.RowColMode = [] { return screen::state.RowColMode; };
  StartState();
}

void StartLayers() {
  StartBatchLayers();
  forms::Start();
  windows::Start();
}

void StartApplication() {
  platform::ConClrScr();
  if (state.menuActions.DatabaseInit) state.menuActions.DatabaseInit();
  screen::CursorOff();
  screen::SetGetColor(14, 4);
}

}  // namespace app
