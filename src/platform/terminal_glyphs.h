// The screen's characters in the terminal's character set: UTF-8 where the
// locale is UTF-8 or C/POSIX, otherwise the set of the locale (ISO-8859-1,
// -15, ...), where box lines are drawn through the terminal's line-drawing
// set and a character the set lacks as the closest one it has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Chooses the character set from the locale, before the terminal is set up.
void SelectTerminalCharacters();
// Whether the character set chosen is UTF-8, for the screen and the keys.
bool TerminalSpeaksUtf8();

// Works out the glyph of every code for the terminal: after newterm, whose
// line-drawing characters it uses.
void SetUpTerminalGlyphs();

// What a cell's code is drawn as: a character of the terminal's set, from
// its line-drawing set when alternate.
struct TerminalGlyph {
  wchar_t character = L' ';
  bool alternate = false;
};
TerminalGlyph GlyphOnTerminal(uint8_t code);

// Screen text (code page 437) in the terminal's character set, for lines
// written once the terminal has been handed back.
std::string TerminalText(std::string_view cp437text);

}  // namespace platform
