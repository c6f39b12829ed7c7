// The console backend and the console text output: a text window with its own
// cursor and text attribute over VideoMemory (the halt screen, WaitKey prompts
// and index-build progress lines write through it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A console backend: the real terminal (ncursesw) or the in-process test
// console. Plain table of procedures so that a test can swap it.
struct ConsoleBackend {
  const char* name;
  void (*start)();
  void (*stop)();     // restores the terminal; must be safe to call twice
  void (*present)();  // shows VideoMemory and the cursor
  // Moves decoded keys (PC key bytes) into the key queue; waits up to
  // timeoutMs for input (0: just look, -1: until a key arrives).
  void (*pollKeys)(int timeoutMs);
  void (*bell)();
};

extern const ConsoleBackend kTestConsole;
extern const ConsoleBackend kTerminalConsole;

// Selects and starts a backend (the program uses the terminal, tests the test console).
void StartConsole(const ConsoleBackend& backend);
void StopConsole();
const ConsoleBackend& Console();
bool TestConsoleActive();

struct TextWindow {
  int left, top, right, bottom;  // zero-based, inclusive
  int cursorColumn, cursorRow;   // relative to the window, zero-based
  uint8_t textAttr;
};
extern TextWindow textWindow;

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

// Rows of the screen (zero-based, inclusive) that the terminal backend writes
// to the restored terminal when it stops, so that the halt screen stays
// readable after the program has ended. fromRow0 > toRow0: none.
struct KeptLines {
  int fromRow0 = 0, toRow0 = -1;
};
extern KeptLines keptLines;
void KeepLinesAfterExit(int fromRow0, int toRow0);

}  // namespace platform
