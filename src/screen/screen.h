// The text screen of the toolkit: cells written straight into video memory,
// the cursor, the colour settings and their stack, framed boxes with shadow,
// title and opening animation. Positions are 1-based (column, row) unless
// RowColMode is on, in which case the positional operations take zero-based
// (row, column) pairs and convert them (see ApplyRowColMode).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory.h"
#include "screen/text.h"

namespace screen {

// Frame styles 1-5 (0: no frame); flags added to the style byte.
inline constexpr uint8_t kStyleShadow = 128;  // draw a shadow
inline constexpr uint8_t kStyleExplode = 64;  // ask Box for the opening animation

// ExplodeMode values.
inline constexpr uint8_t kExplodeAlways = 0, kExplodeNever = 1, kExplodeOnRequest = 2;

// The video state, set up by Start() and kept for the whole run.
struct VideoInfo {
  uint16_t Segment = 0xB800;       // colour text screen
  uint16_t NormalCursor = 0x0607;  // colour adapter shapes
  uint16_t InsertCursor = 0x0407;
  bool SnowCheck = false;         // no CGA retrace waits on a terminal
  bool ShadowBuffer = true;       // the terminal plays the multitasker: presented by RefreshShadow
  uint16_t StartCursor = 0x0607;  // shape found at start
};

// A node of the colour stack: the three colour settings and the console text
// attribute, and the node below, which it owns.
struct ColorNode {
  uint8_t Normal;
  uint8_t Enhanced;
  uint8_t Get;
  uint8_t TextAttr;
  platform::Block<ColorNode> Below;
};

struct ScreenState {
  VideoInfo video;

  // Colour and drawing settings.
  uint8_t NormalColor = 0x07;    // SayAt, ClearEol, frames, titles, field labels
  uint8_t EnhancedColor = 0x70;  // form fields
  uint8_t GetColor = 0;          // field being edited; 0: its own enhanced colour
  uint8_t ShadowColor = 8;       // shadow cells of boxes
  uint8_t ExplodeMode = kExplodeOnRequest;
  uint8_t ExplodeDelay = 20;  // ms after each animation step
  bool ClearBoxes = true;     // DrawFrame blanks the box area first
  bool RowColMode = false;    // zero-based (row, column) positions
  bool InsertMode = false;    // insert cursor shape in CursorOn; toggled by the field editor

  // Screen row of the field editor's range message; moved by SetRowColMode.
  uint8_t StatusRow = 1;

  platform::Block<ColorNode> ColorStack;  // top of the colour stack

  // Warning tone.
  uint16_t BellFrequency = 550;  // Hz (the terminal bell cannot change pitch)
  uint16_t BellCount = 0;        // 0: silent
  uint16_t BellDuration = 100;   // ms

  // Set by the forms layer: releases every level of pending GET fields, from
  // the innermost outwards. Called by this layer's exit handler.
  void (*ReleaseAllGets)() = nullptr;
};
extern ScreenState state;

// Starts the layer afresh: default settings, empty colour stack, video state,
// the logical settings of the current language, and the exit handler chained.
void Start();
// The exit handler: releases the pending GET fields and shows the cursor.
void ExitScreen();

// --- Direct writers: the only code that touches video memory. Writes beyond
// the end of video memory are dropped; text past column 80 continues on the
// next row.
void WriteCells(std::string_view text, int row, int column, uint8_t attr);  // absolute, 1-based
void WriteAttrs(int count, int row, int column, uint8_t attr);              // attributes only
// Cell index of an absolute 1-based position: (row - 1) * 80 + (column - 1).
inline int CellIndex(int column, int row) {
  return (row - 1) * 80 + (column - 1);
}
// Copies count cells (two bytes each: character, attribute) between video
// memory, starting at a cell index, and a buffer of 2 * count bytes.
void SaveScreenCells(int fromCell, uint8_t* buffer, int count);
void RestoreScreenCells(const uint8_t* buffer, int toCell, int count);
// Presents the screen to the terminal (the shadow-buffer update).
void RefreshShadow();

// --- Writing relative to the console text window.
void SayAt(int column, int row, std::string_view text);
void PaintAttr(int column, int row, int count, int foreground, int background);
void ClearEol(int column, int row);

// --- Colours.
void SetColors(int foreground, int background, int enhancedForeground, int enhancedBackground);
void GetColors(uint8_t& foreground, uint8_t& background, uint8_t& enhancedForeground,
               uint8_t& enhancedBackground);
void SetGetColor(int foreground, int background);
void PushColors();  // error 217 "[PushColors]" without memory
void PopColors();   // error 217 "Leeres Farben Stack [PopColors]" when empty

// --- Cursor.
void CursorOff();
void CursorOn();
void SetCursorShape(uint16_t shape);
uint16_t GetCursorShape();
bool CursorVisible();

// --- Coordinates.
void SetRowColMode(int mode);
// When RowColMode is on, takes (first, second) as a zero-based (row, column)
// pair and turns it into a clamped 1-based (column, row); otherwise leaves it.
void ApplyRowColMode(int& first, int& second);
int ScreenRows();
int WindowWidth();

// --- Boxes: absolute corners; style 0-5 plus kStyleShadow / kStyleExplode.
void Box(int column1, int row1, int column2, int row2, uint8_t style, std::string_view title);
void DrawFrame(int column1, int row1, int column2, int row2, uint8_t style, std::string_view title);

}  // namespace screen
