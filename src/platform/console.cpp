#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/system.h"
#include "platform/video.h"

namespace platform {

namespace {
uint8_t* CellAt(int column0, int row0) {
  return state.video.cells + (row0 * kColumns + column0) * 2;
}

void SyncCursor() {
  SetHardwareCursor(state.textWindow.left + state.textWindow.cursorColumn,
                    state.textWindow.top + state.textWindow.cursorRow);
}

void ScrollWindowUp() {
  TextWindow& w = state.textWindow;
  int width = w.right - w.left + 1;
  for (int r = w.top; r < w.bottom; ++r) {
    std::memmove(CellAt(w.left, r), CellAt(w.left, r + 1), width * 2);
  }
  for (int c = w.left; c <= w.right; ++c) {
    CellAt(c, w.bottom)[0] = ' ';
    CellAt(c, w.bottom)[1] = w.textAttr;
  }
}

void LineFeed() {
  TextWindow& w = state.textWindow;
  if (w.top + w.cursorRow >= w.bottom) {
    ScrollWindowUp();
  } else {
    ++w.cursorRow;
  }
}
}  // namespace

void StartConsole(const ConsoleBackend& backend) {
  if (state.console && state.console != &backend) state.console->stop();
  state.console = &backend;
  state.textWindow = {0, 0, kColumns - 1, kScreenRows - 1, 0, 0, 0x07};
  state.keptLines = {};
  backend.start();
}

void StopConsole() {
  if (state.console) state.console->stop();
}

const ConsoleBackend& Console() {
  if (!state.console) {
    std::fputs("vorelis: internal error: the console is used before it has been started\n", stderr);
    std::abort();
  }
  return *state.console;
}

void ConWindow(int column1, int row1, int column2, int row2) {
  if (column1 < 1 || row1 < 1 || column2 > kColumns || row2 > kScreenRows || column1 > column2 ||
      row1 > row2) {
    return;
  }
  state.textWindow.left = column1 - 1;
  state.textWindow.top = row1 - 1;
  state.textWindow.right = column2 - 1;
  state.textWindow.bottom = row2 - 1;
  state.textWindow.cursorColumn = 0;
  state.textWindow.cursorRow = 0;
  SyncCursor();
}

void ConClrScr() {
  TextWindow& w = state.textWindow;
  for (int r = w.top; r <= w.bottom; ++r) {
    for (int c = w.left; c <= w.right; ++c) {
      CellAt(c, r)[0] = ' ';
      CellAt(c, r)[1] = w.textAttr;
    }
  }
  w.cursorColumn = 0;
  w.cursorRow = 0;
  SyncCursor();
  NoteScreenWrite();
}

void ConClrEol() {
  TextWindow& w = state.textWindow;
  int r = w.top + w.cursorRow;
  for (int c = w.left + w.cursorColumn; c <= w.right; ++c) {
    CellAt(c, r)[0] = ' ';
    CellAt(c, r)[1] = w.textAttr;
  }
  NoteScreenWrite();
}

void ConGotoXY(int column, int row) {
  TextWindow& w = state.textWindow;
  if (column < 1 || row < 1 || w.left + column - 1 > w.right || w.top + row - 1 > w.bottom) return;
  w.cursorColumn = column - 1;
  w.cursorRow = row - 1;
  SyncCursor();
}

int ConWhereX() {
  return state.textWindow.cursorColumn + 1;
}
int ConWhereY() {
  return state.textWindow.cursorRow + 1;
}

void ConWrite(std::string_view text) {
  TextWindow& w = state.textWindow;
  for (unsigned char ch : text) {
    switch (ch) {
      case '\r':
        w.cursorColumn = 0;
        break;
      case '\n':
        LineFeed();
        break;
      case '\a':
        Console().bell();
        break;
      case '\b':
        if (w.cursorColumn > 0) --w.cursorColumn;
        break;
      default: {
        uint8_t* cell = CellAt(w.left + w.cursorColumn, w.top + w.cursorRow);
        cell[0] = ch;
        cell[1] = w.textAttr;
        if (w.left + w.cursorColumn >= w.right) {
          w.cursorColumn = 0;
          LineFeed();
        } else {
          ++w.cursorColumn;
        }
      }
    }
  }
  SyncCursor();
  NoteScreenWrite();
}

void ConWriteLn(std::string_view text) {
  ConWrite(text);
  ConWrite("\r\n");
}

void ConSetTextAttr(uint8_t attr) {
  state.textWindow.textAttr = attr;
}

ConsoleCursor SaveConsoleCursor() {
  return {state.textWindow, state.video.cursorColumn, state.video.cursorRow};
}

void RestoreConsoleCursor(const ConsoleCursor& saved) {
  state.textWindow.cursorColumn = saved.window.cursorColumn;
  state.textWindow.cursorRow = saved.window.cursorRow;
  SetHardwareCursor(saved.column0, saved.row0);
}

void RestoreTextWindow(const ConsoleCursor& saved) {
  state.textWindow.left = saved.window.left;
  state.textWindow.top = saved.window.top;
  state.textWindow.right = saved.window.right;
  state.textWindow.bottom = saved.window.bottom;
}

void PutCellCharacter(int column0, int row0, uint8_t ch) {
  if (column0 < 0 || column0 >= kColumns || row0 < 0 || row0 >= kScreenRows) return;
  CellAt(column0, row0)[0] = ch;
  NoteScreenWrite();
}

void KeepLinesAfterExit(int fromRow0, int toRow0) {
  state.keptLines.fromRow0 = fromRow0;
  state.keptLines.toRow0 = toRow0 < kScreenRows ? toRow0 : kScreenRows - 1;
}

}  // namespace platform
