// The warning tone and the file query. The terminal bell has no pitch, so
// the frequency is kept but only the count and the durations are heard.
#include "platform/files.h"
#include "platform/system.h"
#include "screen/screen.h"

namespace screen {

void SetBell(uint16_t frequency, uint16_t count, uint16_t duration) {
  state.BellFrequency = frequency;
  state.BellCount = count;
  state.BellDuration = duration;
}

void Bell() {
  for (int i = 0; i < state.BellCount; ++i) {
    if (i > 0) platform::DelayMs(state.BellDuration);  // the pause between two tones
    platform::Beep();
    platform::DelayMs(state.BellDuration);  // the tone itself
  }
}

bool FileExists(std::string_view name) {
  return platform::FileExists(std::string(name));
}

}  // namespace screen
