#include "platform/terminal_glyphs.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/terminal_state.h"

namespace platform {

namespace {

GlyphState& glyphState = state.glyphs;

// The bytes of a character in the locale's set, if it has the character and
// the character takes one cell.
bool LocaleBytes(char32_t cp, std::string* bytes = nullptr) {
  auto wc = static_cast<wchar_t>(cp);
  char buffer[MB_LEN_MAX];
  std::mbstate_t shift = {};
  std::size_t length = std::wcrtomb(buffer, wc, &shift);
  if (length == static_cast<std::size_t>(-1) || wcwidth(wc) != 1) return false;
  if (bytes) bytes->append(buffer, length);
  return true;
}

// Glyphs and the letters of the terminal's line-drawing characters (its
// acsc names) that stand for them: double lines as single ones, the shades
// and blocks as its board and block.
struct LineDrawingEntry {
  char32_t glyph;
  char acs;
};
constexpr LineDrawingEntry kLineDrawing[] = {
    {0x2500, 'q'}, {0x2550, 'q'}, {0x2502, 'x'}, {0x2551, 'x'}, {0x250C, 'l'}, {0x2552, 'l'},
    {0x2553, 'l'}, {0x2554, 'l'}, {0x2510, 'k'}, {0x2555, 'k'}, {0x2556, 'k'}, {0x2557, 'k'},
    {0x2514, 'm'}, {0x2558, 'm'}, {0x2559, 'm'}, {0x255A, 'm'}, {0x2518, 'j'}, {0x255B, 'j'},
    {0x255C, 'j'}, {0x255D, 'j'}, {0x251C, 't'}, {0x255E, 't'}, {0x255F, 't'}, {0x2560, 't'},
    {0x2524, 'u'}, {0x2561, 'u'}, {0x2562, 'u'}, {0x2563, 'u'}, {0x252C, 'w'}, {0x2564, 'w'},
    {0x2565, 'w'}, {0x2566, 'w'}, {0x2534, 'v'}, {0x2567, 'v'}, {0x2568, 'v'}, {0x2569, 'v'},
    {0x253C, 'n'}, {0x256A, 'n'}, {0x256B, 'n'}, {0x256C, 'n'}, {0x2591, 'a'}, {0x2592, 'a'},
    {0x2593, 'a'}, {0x2588, '0'}, {0x2584, '0'}, {0x2580, '0'}, {0x258C, '0'}, {0x2590, '0'},
    {0x25A0, '0'}, {0x2191, '-'}, {0x25B2, '-'}, {0x2193, '.'}, {0x25BC, '.'}, {0x2192, '+'},
    {0x25BA, '+'}, {0x2190, ','}, {0x25C4, ','}, {0x2265, 'z'}, {0x2264, 'y'}, {0x03C0, '{'},
    {0x00B1, 'g'}, {0x00B0, 'f'}, {0x00B7, '~'}, {0x2219, '~'}, {0x2022, '~'}, {0x00A3, '}'},
    {0x2666, '`'},
};

const cchar_t* LineDrawing(char32_t cp) {
  for (const LineDrawingEntry& e : kLineDrawing) {
    if (e.glyph == cp) return NCURSES_WACS(e.acs);
  }
  return nullptr;
}

TerminalGlyph FindGlyph(uint8_t code) {
  char32_t cp = CellGlyph(code);
  if (glyphState.utf8 || LocaleBytes(cp)) return {static_cast<wchar_t>(cp), false};
  if (const cchar_t* drawing = LineDrawing(cp)) {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    // Where the terminal has no such line-drawing character, ncurses gives
    // the ASCII one that comes closest.
    if (getcchar(drawing, text, &attrs, &pair, nullptr) == OK && text[0] != 0) {
      return {text[0], (attrs & A_ALTCHARSET) != 0};
    }
  }
  return {static_cast<wchar_t>(Cp437AsciiFallback(code)), false};
}

}  // namespace

void SelectTerminalCharacters() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  // C and POSIX say nothing of the terminal: it is taken to speak UTF-8, with
  // the C.UTF-8 locale for its characters.
  bool ascii = codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
  if (ascii) std::setlocale(LC_CTYPE, "C.UTF-8");
  glyphState.utf8 = ascii || std::strcmp(codeset, "UTF-8") == 0;
}

bool TerminalSpeaksUtf8() {
  return glyphState.utf8;
}

void SetUpTerminalGlyphs() {
  for (int code = 0; code < 256; ++code) {
    glyphState.glyphs[code] = FindGlyph(static_cast<uint8_t>(code));
  }
}

TerminalGlyph GlyphOnTerminal(uint8_t code) {
  return glyphState.glyphs[code];
}

std::string TerminalText(std::string_view cp437text) {
  std::string out;
  for (unsigned char c : cp437text) {
    if (glyphState.utf8) {
      AppendUtf8(out, CellGlyph(c));
    } else if (!LocaleBytes(CellGlyph(c), &out)) {
      out += Cp437AsciiFallback(c);
    }
  }
  return out;
}

}  // namespace platform
