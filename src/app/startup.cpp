#include "app/startup.h"

#include "app/appstate.h"
#include "app/menu.h"
#include "dbf/dbf.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/console.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace app {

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
