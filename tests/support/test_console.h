// The test console with the platform and runtime settings back at their
// start values: what every layer's fixture begins with before it starts its
// own layer.
#pragma once

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/keys.h"
#include "runtime/language.h"

namespace test_support {

inline void StartFreshTestConsole() {
  platform::StartConsole(platform::kTestConsole);
  platform::ClearExitHandlers();
  platform::SetHaltThrows(true);
  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
  platform::FlushKeys();
  runtime::errors = runtime::ErrorState{};
  runtime::keys = runtime::KeyState{};
  runtime::lang = runtime::LanguageSettings{};
}

}  // namespace test_support
