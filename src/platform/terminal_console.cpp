// The real terminal: ncursesw shows the 80 x 25 cells of VideoMemory at the
// top-left of the terminal and reads the keyboard. The terminal runs raw,
// without flow control, so ^S, ^Q and ^C reach the program; it is restored at
// the end, on SIGTERM, SIGHUP, SIGINT and SIGQUIT, and before a fatal signal
// ends the process.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/escape.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/terminal_glyphs.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_state.h"
#include "platform/video.h"

// Last: its capability macros (bell, lines, columns, ...) would rename the
// program's own names.
#include <term.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform {

namespace {

constexpr int kLongestWaitMs = 250;  // a pending signal is seen at least this often
constexpr int kSignalGraceSeconds = 2;
constexpr int kTickMs = 55;  // a clock tick, 1/18.2 s

TerminalState& term = state.terminal;

// A string capability of the terminal, or nullptr.
const char* Capability(const char* name) {
  const char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// --- Restoring the terminal from a signal handler: precomputed bytes and the
// saved terminal modes, written with async-signal-safe calls only.
void AppendCapability(const char* name) {
  const char* s = Capability(name);
  if (s == nullptr) return;
  for (; *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {  // padding, meaningless here
      while (*s && *s != '>') ++s;
      if (!*s) break;
      continue;
    }
    if (term.restoreLength + 1 < sizeof term.restoreSequence) {
      term.restoreSequence[term.restoreLength++] = *s;
    }
  }
}

void BuildRestoreSequence() {
  term.restoreLength = 0;
  for (const char* name : {"sgr0", "cnorm", "Se", "rmkx"}) AppendCapability(name);
  term.keepScreenLength = term.restoreLength;
  AppendCapability("rmcup");
}

// leaveScreen false keeps the program's screen in view, for a report that
// has just been written onto it.
void RestoreFromSignal(bool leaveScreen = true) {
  std::size_t length = leaveScreen ? term.restoreLength : term.keepScreenLength;
  if (length > 0) {
    ssize_t ignored = write(term.ttyFd, term.restoreSequence, length);
    (void)ignored;
  }
  tcsetattr(term.ttyFd, TCSANOW, &term.original);
}

void OnTerminationSignal(int sig) {
  if (term.pendingSignal == 0) {
    // The program halts at its next look at the keyboard or the screen; if
    // it is too busy to get there, the alarm restores the terminal and ends it.
    term.pendingSignal = sig;
    alarm(kSignalGraceSeconds);
    return;
  }
  RestoreFromSignal();
  _exit(128 + term.pendingSignal);
}

void OnContinue(int) {
  term.continued = 1;
}

void OnGraceExpired(int) {
  RestoreFromSignal();
  _exit(128 + term.pendingSignal);
}

void OnFatalSignal(int sig) {
  RestoreFromSignal();
  // SA_RESETHAND has put back the default action: the signal, raised again,
  // ends the process with its usual status once this handler returns.
  raise(sig);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's report ends the process without a signal: the terminal's
// modes are restored, and the report stays on the screen.
void OnSanitizerDeath() {
  if (term.started) RestoreFromSignal(false);
}
#endif

// SIGQUIT asks for an end like SIGTERM: the exit chain removes the build's files.
const int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT,  SIGALRM, SIGSEGV, SIGBUS,
                               SIGFPE,  SIGILL, SIGABRT, SIGQUIT, SIGCONT};
constexpr int kHandledCount = sizeof kHandledSignals / sizeof kHandledSignals[0];
static_assert(kHandledCount == kHandledSignalCount);

void InstallSignalHandlers() {
  for (int i = 0; i < kHandledCount; ++i)
    sigaction(kHandledSignals[i], nullptr, &term.savedActions[i]);
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a wait for input returns, so the pending signal is seen.
  sa.sa_handler = OnTerminationSignal;
  for (int sig : kTerminationSignals) {
    // A signal ignored at start (nohup) stays ignored.
    struct sigaction before = {};
    if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  sa.sa_handler = OnGraceExpired;
  sigaction(SIGALRM, &sa, nullptr);
  // Restarted calls: the program goes on after a stop, and a write to the
  // spooler or a wait for it must not fail for it (a wait for a key in poll
  // still returns, which is never restarted).
  sa.sa_handler = OnContinue;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &sa, nullptr);
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
}

void RemoveSignalHandlers() {
  alarm(0);
  for (int i = 0; i < kHandledCount; ++i)
    sigaction(kHandledSignals[i], &term.savedActions[i], nullptr);
}

// Ends the program through the exit chain, once: a signal pending while the
// exit handlers run does not start the end again.
[[noreturn]] void EndProgram(int status) {
  term.haltRequested = true;
  Halt(status);
}

// A termination signal ends the program, from a point where the program
// looks at the keyboard or the screen.
void HaltOnPendingSignal() {
  if (term.pendingSignal == 0 || term.haltRequested) return;
  // The orderly end has begun: the exit handlers get the time they need (a
  // second signal still ends the program at once).
  alarm(0);
  EndProgram(128 + term.pendingSignal);
}

// --- Colours. PC colour numbers (blue 1, red 4) in the terminal's order (red
// 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Eight colours: 64 pairs, with pair 0 (which cannot be redefined) as the
// light grey on black that the program shows most.
short EightColourPair(int fg, int bg) {
  int index = bg * 8 + fg;
  if (index == 7) return 0;
  return static_cast<short>(index < 7 ? index + 1 : index);
}

void SetUpColours() {
  term.colours = ColourMode::Monochrome;
  if (!has_colors() || start_color() != OK) return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    term.colours = ColourMode::Sixteen;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        short bright = fg >= 8 ? 8 : 0;
        init_pair(static_cast<short>(bg * 16 + fg + 1), kCursesColour[fg & 7] + bright,
                  kCursesColour[bg]);
      }
    }
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    term.colours = ColourMode::EightWithBold;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        short pair = EightColourPair(fg, bg);
        if (pair != 0) init_pair(pair, kCursesColour[fg], kCursesColour[bg]);
      }
    }
  }
}

void CellLook(uint8_t attr, attr_t& attrs, short& pair) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  pair = 0;
  switch (term.colours) {
    case ColourMode::Sixteen:
      pair = static_cast<short>(bg * 16 + fg + 1);
      break;
    case ColourMode::EightWithBold:
      pair = EightColourPair(fg & 7, bg);
      if (fg & 8) attrs |= A_BOLD;
      break;
    case ColourMode::Monochrome:
      // Red is the background of the field being edited, which sits among
      // reversed text: it is underlined instead, so that it stands out.
      if (bg == 4) {
        attrs |= A_UNDERLINE;
      } else if (bg != 0) {
        attrs |= A_REVERSE;
      }
      if (fg & 8) attrs |= A_BOLD;
      break;
  }
}

// --- Drawing.
void DrawCell(int row, int column, const uint8_t* cell) {
  TerminalGlyph glyph = GlyphOnTerminal(cell[0]);
  wchar_t text[2] = {glyph.character, 0};
  attr_t attrs;
  short pair;
  CellLook(cell[1], attrs, pair);
  if (glyph.alternate) attrs |= A_ALTCHARSET;
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // The bottom-right cell cannot move the cursor on; the cell is written.
  mvwadd_wch(stdscr, row, column, &cc);
}

void ShowSizeNotice() {
  werase(stdscr);
  wattrset(stdscr, A_NORMAL);
  std::string notice = "VORELIS braucht ein Terminal von mindestens " + std::to_string(kColumns) +
                       " x " + std::to_string(kScreenRows) + " Zeichen (jetzt " +
                       std::to_string(COLS) + " x " + std::to_string(LINES) + ").";
  mvwaddnstr(stdscr, 0, 0, notice.c_str(), -1);
  // The notice may have wrapped on a narrow terminal: the way out goes below it.
  mvwaddnstr(stdscr, getcury(stdscr) + 1, 0, "Esc oder F7 beendet VORELIS.", -1);
  curs_set(0);
  term.shownCursor = 0;
  wrefresh(stdscr);
  term.lastFrameMs = MonotonicMs();
}

// Bytes for the terminal past ncurses' own output buffer (which keeps what
// it does not send itself until the end).
void WriteToTerminal(const char* bytes) {
  if (!bytes) return;
  for (std::size_t length = std::strlen(bytes); length > 0;) {
    ssize_t n = write(term.ttyFd, bytes, length);
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Shows the normal or the insert cursor (PC shapes: a line at the bottom of
// the cell, or a block from its upper half down).
void ShowCursorShape(int cursor) {
  if (!term.cursorStyle) {
    curs_set(cursor);
    return;
  }
  curs_set(cursor == 0 ? 0 : 1);
  if (cursor == 0) return;
  // DECSCUSR: 1 a blinking block, 3 a blinking underline.
  WriteToTerminal(tiparm(term.cursorStyle, cursor == 2 ? 1 : 3));
  term.cursorStyled = true;
}

void DrawFrame() {
  term.framePending = false;
  if (LINES < kScreenRows || COLS < kColumns) {
    // The notice stays until the terminal is large enough; then all is repainted.
    if (!term.tooSmall || !term.shownValid) ShowSizeNotice();
    term.tooSmall = true;
    term.shownValid = true;
    return;
  }
  if (term.tooSmall) {
    term.tooSmall = false;
    term.shownValid = false;
    werase(stdscr);
  }
  bool changed = false;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      int at = (row * kColumns + column) * 2;
      const uint8_t* cell = state.video.cells + at;
      if (term.shownValid && term.shown[at] == cell[0] && term.shown[at + 1] == cell[1]) continue;
      DrawCell(row, column, cell);
      term.shown[at] = cell[0];
      term.shown[at + 1] = cell[1];
      changed = true;
    }
  }
  term.shownValid = true;
  int column = state.video.cursorColumn < 0           ? 0
               : state.video.cursorColumn >= kColumns ? kColumns - 1
                                                      : state.video.cursorColumn;
  int row = state.video.cursorRow < 0              ? 0
            : state.video.cursorRow >= kScreenRows ? kScreenRows - 1
                                                   : state.video.cursorRow;
  // Bit 5 of the start line switches the cursor off, as on the video adapter;
  // a cursor that starts at least two lines above its end line is the
  // insert mode's block.
  int startLine = (state.video.cursorShape >> 8) & 0x1F, endLine = state.video.cursorShape & 0x1F;
  int cursor = (state.video.cursorShape & 0x2000) ? 0 : startLine + 2 <= endLine ? 2 : 1;
  int visible = cursor != 0;
  if (!visible && !term.canHideCursor) {
    // A terminal that cannot hide its cursor gets it out of the way.
    column = kColumns - 1;
    row = kScreenRows - 1;
  }
  if (!changed && column == term.shownColumn && row == term.shownRow &&
      cursor == term.shownCursor) {
    return;
  }
  if (cursor != term.shownCursor) ShowCursorShape(cursor);
  wmove(stdscr, row, column);
  wrefresh(stdscr);
  // Only a frame that has reached the terminal counts for the frame limit.
  term.lastFrameMs = MonotonicMs();
  term.shownColumn = column;
  term.shownRow = row;
  term.shownCursor = cursor;
}

void Repaint() {
  term.shownValid = false;
  clearok(stdscr, TRUE);
  DrawFrame();
}

// After a stop, the terminal gets the program's modes back (raw, no echo, no
// flow control), its keypad and cursor settings, and the whole screen.
void ResumeAfterStop() {
  if (!term.continued) return;
  term.continued = 0;
  reset_prog_mode();
  if (const char* keypadOn = Capability("smkx")) WriteToTerminal(keypadOn);
  // What ncurses and the program believe the cursor to be may no longer hold.
  curs_set(1);
  term.shownCursor = -1;
  Repaint();
}

void NoFlowControl() {
  termios modes = {};
  if (tcgetattr(term.ttyFd, &modes) != 0) return;
  modes.c_iflag &= ~(IXON | IXOFF | IXANY);
  tcsetattr(term.ttyFd, TCSANOW, &modes);
  def_prog_mode();
}

void PrintKeptLines() {
  if (state.keptLines.fromRow0 > state.keptLines.toRow0) return;
  std::string text;
  for (int row = state.keptLines.fromRow0; row <= state.keptLines.toRow0 && row < kScreenRows;
       ++row) {
    if (row < 0) continue;
    std::string cells;
    for (int column = 0; column < kColumns; ++column) {
      cells += static_cast<char>(state.video.cells[(row * kColumns + column) * 2]);
    }
    cells.erase(cells.find_last_not_of(' ') + 1);
    text += TerminalText(cells) + "\n";
  }
  state.keptLines = {};
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// A full-screen program needs cursor addressing: a terminal type without it
// (dumb) would show nothing while the program acts on keys. A type that
// terminfo does not know is left to newterm, which reports it.
bool CanAddressCursor() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return true;
  bool addressing = Capability("cup") != nullptr;
  del_curterm(cur_term);
  return addressing;
}

// The refusal of a terminal type: format holds one %s, the type's name.
[[noreturn]] void RefuseTerminal(const char* format) {
  const char* name = std::getenv("TERM");
  std::fprintf(stderr, format, ShowUtf8(name ? name : "").c_str());
  std::exit(1);
}

[[noreturn]] void UnknownTerminal() {
  RefuseTerminal("vorelis: unbekannter Terminaltyp \"%s\".\n");
}

[[noreturn]] void TerminalWithoutCursorAddressing() {
  RefuseTerminal("vorelis: Der Terminaltyp \"%s\" kann den Cursor nicht setzen.\n");
}

// --- The backend's procedures.
void TerminalStart() {
  if (term.started) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("vorelis: Ein- und Ausgabe müssen ein Terminal sein.\n", stderr);
    std::exit(1);
  }
  SelectTerminalCharacters();
  term.ttyFd = STDOUT_FILENO;
  tcgetattr(term.ttyFd, &term.original);
  if (!CanAddressCursor()) TerminalWithoutCursorAddressing();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) UnknownTerminal();
  term.screen = screen;
  set_term(screen);
  SetUpTerminalGlyphs();
  SetUpTerminalKeys();
  NoFlowControl();
  SetUpColours();
  term.canHideCursor = Capability("civis") != nullptr;
  term.cursorStyle = Capability("Ss");
  term.cursorStyled = false;
  BuildRestoreSequence();
  term.pendingSignal = 0;
  term.continued = 0;
  term.haltRequested = false;
  term.quietReads = 0;
  InstallSignalHandlers();
  term.started = true;
  term.shownValid = false;
  term.tooSmall = false;
  term.shownColumn = term.shownRow = term.shownCursor = -1;
  term.idleLooks = 0;
  term.framePending = false;
  term.lastFrameMs = MonotonicMs() - kFrameMs;
}

void TerminalStop() {
  if (!term.started) return;
  // The last state shows, where the terminal keeps the program's screen
  // (the Linux console has no second screen to leave).
  DrawFrame();
  term.started = false;
  RemoveSignalHandlers();
  if (term.cursorStyled) {
    if (const char* reset = Capability("Se")) WriteToTerminal(reset);
  }
  endwin();
  tcsetattr(term.ttyFd, TCSANOW, &term.original);
  delscreen(static_cast<SCREEN*>(term.screen));
  term.screen = nullptr;
  PrintKeptLines();
}

void TerminalPresent() {
  if (!term.started) return;
  HaltOnPendingSignal();
  ResumeAfterStop();
  if (MonotonicMs() - term.lastFrameMs < kFrameMs && !state.video.frameNow) {
    term.framePending = true;
    return;
  }
  DrawFrame();
}

// Whether the keys queued from index from on hold Esc or F7.
bool EndKeyAmong(std::size_t from) {
  for (std::size_t i = from; i < state.keys.size(); ++i) {
    if (state.keys[i] == 27) return true;
    if (state.keys[i] == 0 && ++i < state.keys.size() && state.keys[i] == scan::F7) return true;
  }
  return false;
}

void TerminalPollKeys(int timeoutMs) {
  if (!term.started) return;
  HaltOnPendingSignal();
  if (term.framePending) {
    int64_t due = term.lastFrameMs + kFrameMs - MonotonicMs();
    if (due <= 0) {
      DrawFrame();
    } else if (timeoutMs < 0 || timeoutMs > due) {
      // Wait no longer than the deferred frame may stay unseen.
      timeoutMs = static_cast<int>(due);
    }
  }
  if (timeoutMs < 0 || timeoutMs > kLongestWaitMs) timeoutMs = kLongestWaitMs;
  int64_t before = MonotonicMs();
  bool hadKeys = !KeyQueueEmpty();
  std::size_t queued = state.keys.size();
  TerminalInput input = ReadTerminalKeys(timeoutMs);
  if (input.resized) Repaint();
  ResumeAfterStop();
  // While the notice of a too small terminal hides the screen, a key would
  // act blind: it is dropped, with the bell. Esc and F7 are the way out of
  // a terminal that cannot be made larger.
  if (term.tooSmall && state.keys.size() > queued) {
    bool leave = EndKeyAmong(queued);
    state.keys.resize(queued);
    if (leave) EndProgram(0);
    beep();
  }
  if (term.framePending && MonotonicMs() - term.lastFrameMs >= kFrameMs) DrawFrame();
  // The answer to a key is mostly a screen drawn afresh: the direct writers
  // give it a frame time before they show a part of it. The answer itself
  // goes out as soon as the program looks at the keyboard again.
  if (!hadKeys && !KeyQueueEmpty()) state.video.lastPresentMs = MonotonicMs();
  HaltOnPendingSignal();
  // A terminal that has gone away answers every wait at once with nothing;
  // the program would spin, so it ends as on a hang-up.
  if (timeoutMs >= 10 && input.inputs == 0 && MonotonicMs() - before < timeoutMs / 2) {
    if (++term.quietReads > 1000) EndProgram(128 + SIGHUP);
  } else {
    term.quietReads = 0;
  }
}

// The time (ms) at which the clock's tick count next changes (18.2 a second).
int64_t NextTickMs() {
  int64_t tick = MonotonicMs() * 182 / 10000;
  return ((tick + 1) * 10000 + 181) / 182;
}

bool TerminalKeyPressed() {
  if (KeyQueueEmpty()) TerminalPollKeys(0);
  if (!KeyQueueEmpty()) {
    term.idleLooks = 0;
    return true;
  }
  PresentScreen();
  // The first look that finds nothing answers at once, so that a loop that
  // throws away keys typed ahead ends without delay. A caller that goes on
  // looking (again within two ticks) waits for a key: nothing it can show
  // changes before the clock's next tick, so it waits in poll until a key
  // comes or that tick.
  int64_t now = MonotonicMs();
  bool looking = term.idleLooks > 0 && now - term.lastIdleLookMs <= 2 * kTickMs;
  term.idleLooks = looking ? term.idleLooks + 1 : 1;
  if (looking) {
    // A frame held back by the frame limit goes out during the wait.
    int64_t tick = NextTickMs();
    for (int64_t left = tick - MonotonicMs(); left > 0 && KeyQueueEmpty();
         left = tick - MonotonicMs()) {
      TerminalPollKeys(static_cast<int>(left));
    }
  }
  term.lastIdleLookMs = MonotonicMs();
  return !KeyQueueEmpty();
}

void TerminalWaitForKey() {
  PresentScreen();
  while (KeyQueueEmpty()) TerminalPollKeys(-1);
  term.idleLooks = 0;
}

int64_t TerminalNow() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TerminalDelay(int ms) {
  TerminalPresent();
  // The delay is a wait for terminal input: a frame that the frame limit held
  // back still shows during the delay, and keys typed meanwhile are kept.
  int64_t end = TerminalNow() + ms;
  for (int64_t left = ms; left > 0; left = end - TerminalNow()) {
    TerminalPollKeys(static_cast<int>(left));
  }
}

void TerminalBell() {
  if (term.started) beep();
}

}  // namespace

const ConsoleBackend kTerminalConsole = {"terminal",      TerminalStart,      TerminalStop,
                                         TerminalPresent, TerminalKeyPressed, TerminalWaitForKey,
                                         TerminalNow,     TerminalDelay,      TerminalBell};

}  // namespace platform
