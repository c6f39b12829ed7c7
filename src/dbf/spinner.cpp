// The busy indicator: an arrow in one screen cell that turns a quarter for
// every record read, so that long passes show that the program is working.
// Only the character of the cell is written, never its colour.
#include "dbf/dbf.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace dbf {

namespace {

constexpr uint8_t kSymbols[4] = {0x10, 0x1F, 0x11, 0x1E};  // ► ▼ ◄ ▲

void WriteCell(uint8_t character) {
  int column = state.SpinnerColumn, row = state.SpinnerRow;
  if (column < 1 || column > platform::kColumns || row < 1 || row > platform::ScreenRows()) return;
  platform::PutCellCharacter(column - 1, row - 1, character);
}

}  // namespace

void SpinnerOn() {
  state.SpinnerVisible = true;
}
void SpinnerOff() {
  state.SpinnerVisible = false;
}

void SpinnerAt(int a, int b) {
  int column = a, row = b;
  if (state.RowColMode && state.RowColMode()) {
    column = b + 1;
    row = a + 1;
  }
  if (column < 1) column = 1;
  if (column > platform::kColumns) column = platform::kColumns;
  if (row < 1) row = 1;
  if (state.SpinnerVisible) WriteCell(' ');

  // The cell is where the console cursor lands when sent to that place of the
  // current text window (outside the window it stays where it is); the
  // cursor is put back afterwards.
  const platform::ConsoleCursor saved = platform::SaveConsoleCursor();
  platform::ConGotoXY(column, row);
  const platform::TextWindow& w = platform::state.textWindow;
  state.SpinnerColumn = w.left + w.cursorColumn + 1;
  state.SpinnerRow = w.top + w.cursorRow + 1;
  platform::RestoreConsoleCursor(saved);

  if (state.SpinnerVisible) WriteCell(kSymbols[0]);
}

void SpinnerStep() {
  if (!state.SpinnerVisible) return;
  state.SpinnerPhase = static_cast<uint8_t>((state.SpinnerPhase + 1) % 4);
  WriteCell(kSymbols[state.SpinnerPhase]);
}

}  // namespace dbf
