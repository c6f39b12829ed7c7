#include "platform/cp437.h"

#include "platform/escape.h"

namespace platform {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char Cp437AsciiFallback(uint8_t code) {
  // The glyphs of 00h-1Fh, then those of 80h-FFh, sixteen a line.
  static constexpr char kLow[] = " oo*****ooooo??*><|!PS-|^v><L-^v";
  static constexpr char kHigh[] =
      "CueaaaaceeeiiiAA"
      "EaAooouuyOUcLYPf"
      "aiounNao?--?"
      "?!<>"
      "###|++++++|+++++"
      "++++-++++++++=++"
      "+++++++++++#####"
      "asGpSsutFOOd8fen"
      "=+><||/~o..vn2# ";
  static_assert(sizeof kLow == 33 && sizeof kHigh == 129);
  if (code < 0x20) return kLow[code];
  if (code == 0x7F) return '^';  // the house glyph
  if (code < 0x80) return static_cast<char>(code);
  return kHigh[code - 0x80];
}

std::string Utf8FromCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      AppendUtf8(out, kCp437ToUnicode[c]);
    }
  }
  return out;
}

std::string Utf8GlyphsFromCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, CellGlyph(c));
  return out;
}

namespace {

// The length of a separator of words at s[j]: a blank, or one of the program's
// line breaks, always CR and LF together; 0 when there is none.
std::size_t SeparatorAt(std::string_view s, std::size_t j) {
  if (s[j] == ' ') return 1;
  bool pair = j + 1 < s.size() &&
              ((s[j] == '\r' && s[j + 1] == '\n') || (s[j] == '\n' && s[j + 1] == '\r'));
  return pair ? 2 : 0;
}

}  // namespace

std::string FileNamesInCp437(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  std::size_t i = 0;
  while (i < message.size()) {
    std::size_t end = i, separator = 0;
    while (end < message.size() && (separator = SeparatorAt(message, end)) == 0) ++end;
    std::string_view word = message.substr(i, end - i);
    bool ok = false, valid = false;
    if (word.find('/') != std::string_view::npos) Cp437FromUtf8(word, nullptr, &valid);
    if (valid) {
      std::string shown = ShowUtf8(word);
      std::string converted = Cp437FromUtf8(shown, &ok);
      out += ok ? converted : shown;
    } else {
      // The program's own words hold no control code.
      for (char c : word) {
        auto code = static_cast<unsigned char>(c);
        bool control = code < 0x20 || code == 0x7F;
        out += control ? ShowUtf8({&c, 1}) : std::string(1, c);
      }
    }
    out.append(message.substr(end, separator));
    i = end + separator;
  }
  return out;
}

std::string Cp437FromUtf8(std::string_view utf8, bool* ok, bool* valid) {
  std::string out;
  if (ok) *ok = true;
  if (valid) *valid = true;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = DecodeUtf8(utf8, i);
    if (cp == kInvalidUtf8 && valid) *valid = false;
    int code = UnicodeToCp437(cp);
    if (code < 0) {
      if (ok) *ok = false;
      continue;
    }
    out += static_cast<char>(code);
  }
  return out;
}

}  // namespace platform

static_assert(platform::kCp437ToUnicode[0x81] == 0x00FC &&
                  platform::kCp437ToUnicode[0xE1] == 0x00DF &&
                  platform::kCp437ToUnicode[0xFF] == 0x00A0 &&
                  platform::kCp437ToUnicode[0x7F] == 0x2302,
              "CP437 table out of step");
static_assert(cp437("Schlüssel").view() == "Schl\x81ssel");
static_assert(cp437("►▼◄▲").view() == "\x10\x1F\x11\x1E");
static_assert(platform::ReadUtf8("\xF4\x8F\xBF\xBF", 0).cp == 0x10FFFF);
