// The platform layer's state and its start.
#include "platform/platform.h"

namespace platform {

PlatformState state;

// The old console stops before its state is wiped. The memory count survives because blocks
// obtained earlier may still be freed. Exit handlers do not survive, so layers register theirs
// after this call.
void Start(const Backends& backends) {
  StopConsole();
  std::size_t used = state.memoryUsed;
  VideoState video = state.video;
  Settings settings = std::move(state.settings);
  state = PlatformState{};
  state.memoryUsed = used;
  state.video = video;
  state.settings = std::move(settings);
  state.files = backends.files;
  state.system = backends.system;
  backends.files->start();
  backends.system->start();
  StartConsole(*backends.console);
}

void Start(const ConsoleBackend& console) {
  Start(Backends{.console = &console});
}

}  // namespace platform
