// Code page 437: every text inside the program is CP437 bytes, one byte per
// screen cell. Source files are UTF-8; cp437("...") converts a literal at
// compile time and refuses to compile a character that CP437 lacks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Unicode code point of each CP437 code, with the PC glyphs of 01h-1Fh and 7Fh.
inline constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// CP437 code of a code point, or -1. ASCII (below 80h) maps to itself, so
// control characters in literals stay control characters; the glyphs of
// 01h-1Fh are reached through their Unicode forms (for example U+25BA).
constexpr int UnicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 1; i < 256; ++i) {
    if (i >= 0x20 && i < 0x7F) continue;
    if (kCp437ToUnicode[i] == cp) return i;
  }
  return -1;
}

// What one UTF-8 sequence at the start of some bytes is.
enum class Utf8Form {
  Valid,
  Invalid,    // a byte that cannot start a sequence, a bad continuation,
              // an overlong form, a surrogate or a code above U+10FFFF
  Truncated,  // a valid beginning that the bytes end inside
};

struct Utf8Step {
  Utf8Form form;
  char32_t cp;         // the code point when valid
  std::size_t length;  // bytes taken: the sequence when valid, else 1
};

// Reads the UTF-8 sequence at s[i] (i < s.size()). Only the shortest form of
// a scalar value is valid, so that no other spelling of "/" or of a control
// code gets past a check made on code points.
constexpr Utf8Step ReadUtf8(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {Utf8Form::Valid, b, 1};
  // C0 and C1 could only start overlong forms, F5-FF codes above U+10FFFF.
  if (b < 0xC2 || b > 0xF4) return {Utf8Form::Invalid, 0, 1};
  std::size_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t cp = b & (0x3F >> more);
  for (std::size_t k = 1; k <= more; ++k) {
    if (i + k >= s.size()) return {Utf8Form::Truncated, 0, 1};
    auto c = static_cast<unsigned char>(s[i + k]);
    // The second byte also bounds the range: E0 needs A0-BF (no overlong),
    // ED 80-9F (no surrogate), F0 90-BF (no overlong), F4 80-8F (U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;
    if (k == 1) {
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    if (c < low || c > high) return {Utf8Form::Invalid, 0, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {Utf8Form::Valid, cp, more + 1};
}

// Not a code point: what DecodeUtf8 returns for invalid or truncated input.
inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[i] and advances i past it; on invalid or
// truncated input returns kInvalidUtf8 and advances one byte.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  Utf8Step step = ReadUtf8(s, i);
  i += step.length;
  return step.form == Utf8Form::Valid ? step.cp : kInvalidUtf8;
}

template <std::size_t N>
struct Cp437Literal {
  char data[N] = {};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {data, size}; }
  operator std::string() const { return std::string(data, size); }
  constexpr operator std::string_view() const { return view(); }
  std::string str() const { return std::string(data, size); }

  friend constexpr bool operator==(const Cp437Literal& a, std::string_view b) {
    return a.view() == b;
  }
  friend std::string operator+(std::string a, const Cp437Literal& b) {
    return a.append(b.data, b.size);
  }
  friend std::string operator+(const Cp437Literal& a, std::string_view b) {
    return a.str().append(b);
  }
  friend std::string operator+(const Cp437Literal& a, char b) { return a.str() + b; }
  friend std::string operator+(const char* a, const Cp437Literal& b) {
    return std::string(a).append(b.data, b.size);
  }
};

void Cp437LiteralHasCharacterOutsideCodePage437();  // deliberately not constexpr

template <std::size_t N>
consteval Cp437Literal<N> cp437(const char (&utf8)[N]) {
  Cp437Literal<N> out;
  std::string_view s(utf8, N - 1);
  std::size_t i = 0;
  while (i < s.size()) {
    int code = UnicodeToCp437(DecodeUtf8(s, i));
    if (code < 0) Cp437LiteralHasCharacterOutsideCodePage437();
    out.data[out.size++] = static_cast<char>(code);
  }
  return out;
}

// The glyph a screen cell shows for a code (the PC glyphs for 01h-1Fh, 7Fh).
constexpr char32_t CellGlyph(uint8_t code) {
  return kCp437ToUnicode[code];
}

// The ASCII character closest to a code's glyph ("u" for "ü", "+" for a
// box corner, "?" where none comes close), for a terminal whose character
// set lacks the glyph.
char Cp437AsciiFallback(uint8_t code);

// Run-time conversions for printouts, files, keyboard input and settings.
// Codes below 80h stay as they are, so line ends and form feeds survive.
std::string Utf8FromCp437(std::string_view cp437text);
// Every code as the glyph its screen cell shows, the control codes included.
std::string Utf8GlyphsFromCp437(std::string_view cp437text);
// Characters without a CP437 form are dropped, or make ok false when given;
// so are bytes that are not valid UTF-8, which make valid false as well.
std::string Cp437FromUtf8(std::string_view utf8, bool* ok = nullptr, bool* valid = nullptr);
void AppendUtf8(std::string& out, char32_t cp);
// A message with file names in it, which come from the system in UTF-8: each
// word (between blanks and the program's line breaks, CR and LF together)
// that holds a "/" and is valid UTF-8
// is shown escaped (ShowUtf8) and, where every character has a CP437 form,
// in CP437 ("labor/müller/CHST.DBF" shows its ü). Elsewhere a control code
// is escaped as well; the rest of the message stays as it is.
std::string FileNamesInCp437(std::string_view message);

}  // namespace platform

// Literals in the program are written cp437("..."): CP437 bytes in a std::string.
using platform::cp437;
