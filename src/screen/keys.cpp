// Waiting for a key.
#include "runtime/keys.h"

#include "platform/console.h"
#include "runtime/runtime.h"
#include "screen/text.h"

namespace screen {

void WaitKey(std::string_view prompt) {
  if (!prompt.empty()) platform::ConWrite(prompt);
  runtime::state.keys.HelpContext = kWaitKeyContext;
  // One key, then whatever else was typed ahead is thrown away.
  do {
    if (runtime::GetKey() == 0) runtime::GetKey();
  } while (runtime::KeyWaiting());
  runtime::state.keys.HelpContext = 0;
}

}  // namespace screen
