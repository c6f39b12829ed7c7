// The platform layer's state and its start.
#include "platform/platform.h"

namespace platform {

PlatformState state;

void Start(const ConsoleBackend& backend) {
  StopConsole();
  std::size_t used = state.memoryUsed;
  state = PlatformState{};
  state.memoryUsed = used;
  StartConsole(backend);
}

}  // namespace platform
