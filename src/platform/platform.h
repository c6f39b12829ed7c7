// The platform layer's state, in one place, and its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/system.h"

namespace platform {

struct PlatformState {
  // The console backend; none before the first start, when using the
  // console is a fault of the program.
  const ConsoleBackend* console = nullptr;
  const FileBackend* files = &kSystemFiles;
  const SystemBackend* system = &kHostSystem;
  std::deque<uint8_t> keys;  // the key queue: a character, or 0 and a scan code
  std::size_t memoryLimit = kDefaultMemoryLimit;
  std::size_t memoryUsed = 0;
  std::vector<ExitHandler> exitHandlers;
  bool halting = false;
  int writesSinceClock = 0;  // screen writes since NoteScreenWrite last read the clock
};
extern PlatformState state;

// The backends the layer runs on; by default the program's own.
struct Backends {
  const ConsoleBackend* console = &kTerminalConsole;
  const FileBackend* files = &kSystemFiles;
  const SystemBackend* system = &kHostSystem;
};

// Starts the layer afresh on its backends: an empty key queue and exit
// chain, the default memory limit. The blocks still held from before stay
// counted.
void Start(const Backends& backends = {});
// The same on a console backend, with the system's files and services.
void Start(const ConsoleBackend& console);

}  // namespace platform
