// The console backend and the console text output: a text window with its own
// cursor and text attribute over VideoMemory (the halt screen, WaitKey prompts
// and index-build progress lines write through it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A console backend: where the screen is shown, where keys come from and
// what clock runs. Plain table of procedures, so that another backend (one
// that keeps everything in the process) can take the terminal's place.
struct ConsoleBackend {
  const char* name;
  void (*start)();
  void (*stop)();     // restores the terminal; must be safe to call twice
  void (*present)();  // shows VideoMemory and the cursor
  // KeyPressed: true when a key is in the queue, after looking for input
  // (the backend moves decoded keys, PC key bytes, into the queue). Never
  // keeps a processor busy.
  bool (*keyPressed)();
  // ReadKeyByte found the queue empty: returns once a key is in it.
  void (*waitForKey)();
  int64_t (*now)();       // milliseconds of a monotonic clock
  void (*delay)(int ms);  // ms > 0
  void (*bell)();
};

// The program's backend: ncursesw on the terminal.
extern const ConsoleBackend kTerminalConsole;
// No screen and no keys: for runs that answer on standard output.
extern const ConsoleBackend kBatchConsole;

// Selects and starts a backend (platform::Start does this at the layer's
// start). Using the console before any backend has been started is an
// internal error of the program: it is reported and the process aborts.
void StartConsole(const ConsoleBackend& backend);
void StopConsole();
const ConsoleBackend& Console();

struct TextWindow {
  int left, top, right, bottom;  // zero-based, inclusive
  int cursorColumn, cursorRow;   // relative to the window, zero-based
  uint8_t textAttr;
};

// Console text output (the Pascal-like Write/ClrScr/Window/GotoXY set).
void ConWindow(int column1, int row1, int column2, int row2);  // 1-based, absolute
void ConClrScr();
void ConClrEol();
void ConGotoXY(int column, int row);  // 1-based, relative to the window
int ConWhereX();                      // 1-based, relative to the window
int ConWhereY();
void ConWrite(std::string_view text);  // CR, LF, BEL and BS act; wraps and scrolls
void ConWriteLn(std::string_view text = {});
void ConSetTextAttr(uint8_t attr);

// The text window with its cursor and the hardware cursor, taken by a layer
// that draws elsewhere and then puts them back.
struct ConsoleCursor {
  TextWindow window;
  int column0, row0;  // the hardware cursor, zero-based
};
ConsoleCursor SaveConsoleCursor();
// Puts back the window's cursor and the hardware cursor (not the window).
void RestoreConsoleCursor(const ConsoleCursor& saved);
// Puts back the window's edges; no cursor moves.
void RestoreTextWindow(const ConsoleCursor& saved);

// Puts a character into a cell (zero-based) and keeps the cell's attribute.
// A cell outside the screen is left alone.
void PutCellCharacter(int column0, int row0, uint8_t ch);

// Rows of the screen (zero-based, inclusive) that the terminal backend writes
// to the restored terminal when it stops, so that the halt screen stays
// readable after the program has ended. fromRow0 > toRow0: none.
struct KeptLines {
  int fromRow0 = 0, toRow0 = -1;
};
void KeepLinesAfterExit(int fromRow0, int toRow0);

}  // namespace platform
