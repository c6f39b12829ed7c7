// The test console: VideoMemory stays in the process, keys come from a
// script, the clock is virtual (it advances on delays and on idle looks at
// the keyboard). Only tests, fuzz targets and benchmarks link this; the
// program runs on the terminal backend.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace platform {

extern const ConsoleBackend kTestConsole;

// Thrown by the test console when a test's key script is exhausted.
struct KeyScriptEmpty : std::runtime_error {
  KeyScriptEmpty() : std::runtime_error("key script is empty") {}
};

// Appends keys to the script. Plain bytes are characters; ExtKey(scan) gives
// the two bytes of an extended key.
void TypeKeys(std::string_view bytes);
// A source of keys that arrive one at a time, as a person types them. When
// the queue is empty, the feeder is asked for more (it pushes them with
// TypeKeys) each time the program waits for a key, and after every
// kFeedAfterIdlePolls looks that found none; so a prompt that throws away
// what was typed ahead sees only the key of the moment. It returns false when
// it has no more: the read then fails as on an empty script. nullptr: none.
inline constexpr int kFeedAfterIdlePolls = 20;
void SetKeyFeeder(bool (*feeder)());

// The virtual clock of the test console.
void AdvanceTestClockMs(int64_t ms);

}  // namespace platform
