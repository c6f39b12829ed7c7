// The platform layer's state, in one place, and its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/terminal_state.h"
#include "platform/video.h"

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
  VideoState video = {};
  // The console text output's window; back to the whole screen at each
  // start of a console backend.
  TextWindow textWindow = {0, 0, kColumns - 1, kScreenRows - 1, 0, 0, 0x07};
  KeptLines keptLines;
  Settings settings;  // read once, before the layer starts
  PrintJob printJob;
  std::string spoolerRefusal;  // what the spooler answered to the last job it refused, CP437
  // The terminal backend's, made afresh by its start.
  TerminalState terminal;
  GlyphState glyphs;
  TerminalKeyState terminalKeys;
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
// counted, and the screen's cells and the settings read stay as they are.
void Start(const Backends& backends = {});
// The same on a console backend, with the system's files and services.
void Start(const ConsoleBackend& console);

}  // namespace platform
