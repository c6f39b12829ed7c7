// The platform layer's state, in one place, and its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/console.h"
#include "platform/system.h"

namespace platform {

struct PlatformState {
  // The console backend; none before the first start, when using the
  // console is a fault of the program.
  const ConsoleBackend* console = nullptr;
  std::deque<uint8_t> keys;  // the key queue: a character, or 0 and a scan code
  std::size_t memoryLimit = kDefaultMemoryLimit;
  std::size_t memoryUsed = 0;
  std::vector<ExitHandler> exitHandlers;
  bool halting = false;
  // Called at the end of Halt, before the process ends; a harness that runs
  // the program in its own process may leave Halt from here.
  void (*onHalt)(int code) = nullptr;
  bool dateFixed = false;  // Today answers fixedDate
  Date fixedDate = {};
  // Write faults: once writeBudget more bytes have been written, every write
  // fails with writeFaultCode. Negative: no fault.
  int64_t writeBudget = -1;
  int writeFaultCode = 101;
  int writesSinceClock = 0;  // screen writes since NoteScreenWrite last read the clock
};
extern PlatformState state;

// Starts the layer afresh on a console backend: an empty key queue and exit
// chain, the default memory limit, the real date, no write faults. The
// blocks still held from before stay counted.
void Start(const ConsoleBackend& backend = kTerminalConsole);

}  // namespace platform
