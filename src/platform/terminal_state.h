// What the terminal backend keeps while it runs, with its character and key
// tables: members of the platform state, made afresh by each start of the
// backend.
#pragma once

#include <signal.h>
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/terminal_glyphs.h"
#include "platform/video.h"

namespace platform {

inline constexpr int kFrameMs = 20;  // at most about 50 frames a second
// The signals whose actions the backend sets and puts back at its end.
inline constexpr int kHandledSignalCount = 11;

enum class ColourMode { Sixteen, EightWithBold, Monochrome };

struct TerminalState {
  bool started = false;
  void* screen = nullptr;  // ncurses' SCREEN, whose name its header alone may declare
  int ttyFd = -1;
  termios original = {};
  ColourMode colours = ColourMode::Monochrome;
  // What the terminal shows now: the cells, the cursor and its visibility.
  uint8_t shown[kVideoBytes] = {};
  bool shownValid = false;
  // shownCursor: 0 hidden, 1 the normal cursor, 2 the insert cursor; -1 unknown.
  int shownColumn = -1, shownRow = -1, shownCursor = -1;
  bool tooSmall = false;
  bool framePending = false;  // a presentation was deferred by the frame limit
  int64_t lastFrameMs = -kFrameMs;
  int quietReads = 0;  // waits that returned at once without input
  int idleLooks = 0;   // KeyPressed calls in a row that found no key
  int64_t lastIdleLookMs = 0;
  // The terminal's cursor-style capability (Ss: DECSCUSR), if it has one;
  // without it the insert cursor is ncurses' very visible cursor (cvvis).
  const char* cursorStyle = nullptr;
  bool cursorStyled = false;  // a style was sent: the terminal's own is put back at the end
  bool haltRequested = false;
  bool canHideCursor = true;
  // Read by the signal handlers, which may only use async-signal-safe calls.
  char restoreSequence[512] = {};
  std::size_t restoreLength = 0;
  std::size_t keepScreenLength = 0;  // the part before leaving the alternate screen
  volatile sig_atomic_t pendingSignal = 0;
  // Set on SIGCONT: while the program was stopped, the shell has had the
  // terminal and set it up for itself.
  volatile sig_atomic_t continued = 0;
  // The actions found at start, put back when the terminal is handed back.
  struct sigaction savedActions[kHandledSignalCount] = {};
};

// The character set of the terminal and each code's glyph in it.
struct GlyphState {
  bool utf8 = true;
  TerminalGlyph glyphs[256];
};

// ncurses key codes decided at run time (extended terminfo names and the
// backend's own sequences) and the PC key bytes they stand for.
inline constexpr int kOwnKeyCodeBase = 0x4000;
struct TerminalKeyState {
  std::unordered_map<int, std::string> runTimeCodes;
  int nextOwnCode = kOwnKeyCodeBase;
};

}  // namespace platform
