// Pop-up windows of the toolkit: the window stack of saved screen regions,
// the centred message box CENTERTEXT and the progress scale that follows the
// reading of a work area. Every window saves the cells it covers and writes
// them back when it closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/memory.h"
#include "runtime/runtime.h"

namespace windows {

// --- Window stack ---------------------------------------------------------

// A saved rectangle of screen cells: absolute 1-based corners and the cells
// row after row, two bytes each (character, attribute).
struct SavedRegion {
  uint8_t left = 0;
  uint8_t top = 0;
  uint8_t right = 0;
  uint8_t bottom = 0;
  platform::Block<uint8_t[]> cells;  // empty when nothing is saved
  bool keep = false;                 // restoring keeps the buffer for another restore
};

// Each entry owns the one below it, so that the stack is given back whole.
struct WindowEntry {
  SavedRegion region;
  platform::Block<WindowEntry> below;
};

struct WindowStack {
  platform::Block<WindowEntry> top;
};

// A coordinate of 255 selects the current console text window.
inline constexpr uint8_t kTextWindow = 255;

// Saves the rectangle into region, giving up what it held. Too little free
// memory saves nothing (no cells) and reports no error.
void SaveRegion(int left, int top, int right, int bottom, SavedRegion& region);
// Writes the saved cells back; frees them unless region.keep.
void RestoreRegion(SavedRegion& region);
// Saves the rectangle (absolute, 1-based, shadow cells included) and pushes
// it; error 217 without memory for the entry; a region whose cells do not fit
// into memory is silently not pushed.
void PushWindow(int left, int top, int right, int bottom);
// Restores the top window's cells and drops it; error 218 on an empty stack.
void PopWindow();
int WindowDepth();

// --- Message box ----------------------------------------------------------

struct ColorPair {
  uint8_t foreground;
  uint8_t background;
};

struct BoxSettings {
  ColorPair frame{0, 7};     // frame, blank box area, key prompt
  ColorPair text{0, 7};      // text lines
  ColorPair selected{0, 7};  // the button with the focus
  ColorPair button{8, 7};    // the other buttons
  uint8_t style = 1;
  std::string title;
  uint8_t BoxTop = 255;  // top row of the box; 255 centres it vertically
  bool KeepBoxes = false;
  uint16_t OpenBoxCount = 0;  // boxes left on the screen by calls that did not wait
  bool Buttons3D = true;      // buttons with a half-block shadow (colour displays)
  uint16_t StartCursor = 0;   // cursor shape found at unit start
};

// Keys of CENTERTEXT that are one-character codes.
inline constexpr char kNoWait = '\x00';           // box stays, cursor shape restored
inline constexpr char kNoWaitHidden = '\x01';     // box stays, cursor stays hidden
inline constexpr char kAnyKeyPrompt = '\x02';     // " Taste drücken... " in the frame
inline constexpr char kScrollingPrompt = '\x03';  // the prompt scrolls
inline constexpr char kBrightPrompt = '\x04';     // the prompt in the bright frame colour

// HelpContext while a message box waits for a key.
inline constexpr uint8_t kBoxHelpContext = 2;

// Shows text in a box centred on the screen and ends it by keys; returns the
// key in upper case (an extended key as scan code + 128), a button's hot key,
// or 0 for a time-out, an empty text and the boxes that do not wait.
uint8_t CENTERTEXT(std::string_view text, std::string_view keys);
void SetBoxColors(int frameForeground, int frameBackground, int textForeground, int textBackground);

// --- Progress scale -------------------------------------------------------

struct ScaleSettings {
  uint8_t left = 10, top = 12, right = 70, bottom = 14;  // outer corners
  uint8_t style = 1;
  std::string title;  // at most 80 characters
  bool WithScale = false;
  ColorPair window{7, 0};
  uint8_t barForeground = 7;
  uint8_t fourth = 0;  // stored, no visible effect
};

struct ScaleState {
  SavedRegion region;
  std::string ScaleAlias;
  int left = 0, right = 0;  // bar area after centring (outer columns)
  int top = 0, bottom = 0;
  bool ruler = false;
  int BarCells = 0;  // half-cells of the full bar
  int BarStart = 0;  // first half-cell
  int BarPos = 0;    // current end of the bar
  int32_t step = 1;
  int32_t LastRecNo = 0;
  int32_t ScaleTotal = 0;
  bool buildToggle = false;  // flipped on each step while an index is built
  bool ScaleOpen = false;
};

// A left value that keeps the scale window where it is.
inline constexpr uint8_t kKeepScaleWindow = 254;

void SetScaleWindow(int left, int top, int right, int bottom, int style, std::string_view title);
void SetScaleColors(int windowForeground, int windowBackground, int barForeground, int fourth);
// Opens the scale for the current work area (nothing for an area without a
// file, with at most one record, or for a window without an inner row).
void OpenScale();
// The step procedure, installed as runtime::state.registry.ScaleStep while open.
void AdvanceScale();
// For a pass that reads the records itself: the bar as after the first
// `records` records of the area (never backwards, at most all of them).
void AdvanceScaleTo(int32_t records);
void CloseScale();

// --- Layer state and start ------------------------------------------------

struct WindowsState {
  WindowStack stack;
  BoxSettings box;
  ScaleSettings scaleSettings;
  ScaleState scale;
};
extern WindowsState state;

// The window stack's start: empty stack, its exit handler chained.
void StartWindowStack();
// The message box and scale unit's start: settings to their defaults, the
// cursor shape remembered, Buttons3D decided, its exit handler chained.
void StartMessageBoxes();
// Both, in that order.
void Start();

}  // namespace windows
