#include "app/appstate.h"

#include "platform/platform.h"
#include "platform/settings.h"

namespace app {

AppState state;

void StartState() {
  state = AppState{};
  state.UserName = platform::state.settings.user.substr(0, kUserNameMax);
  for (int i = 0; i < 3; ++i) state.RecipientLines[i] = platform::state.settings.recipient[i];
}

}  // namespace app
