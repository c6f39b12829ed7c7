#include "text.h"

#include <cstdio>

#include "platform/cp437.h"

namespace dbtools {

namespace {

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

}  // namespace

std::string Trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

std::string_view TrimRight(std::string_view s) {
  std::size_t b = s.find_last_not_of(' ');
  return b == std::string_view::npos ? std::string_view{} : s.substr(0, b + 1);
}

bool ToCp437(std::string_view utf8, std::string& out, std::string& why) {
  out.clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t start = i;
    char32_t cp = platform::DecodeUtf8(utf8, i);
    if (cp == platform::kInvalidUtf8) {
      why = "the text is not valid UTF-8";
      return false;
    }
    if (cp == '\n') {
      out += ' ';
      continue;
    }
    if (IsControl(cp)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "control character U+%04X is not allowed in a field",
                    static_cast<unsigned>(cp));
      why = buf;
      return false;
    }
    int code = platform::UnicodeToCp437(cp);
    if (code < 0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "' (U+%04X)", static_cast<unsigned>(cp));
      why = "character '" + std::string(utf8.substr(start, i - start)) + buf +
            " has no code-page-437 form";
      return false;
    }
    out += static_cast<char>(code);
  }
  return true;
}

std::string GlyphsFromCp437(std::string_view cp437text) {
  std::string out;
  out.reserve(cp437text.size());
  for (char c : cp437text) {
    auto code = static_cast<uint8_t>(c);
    if (code >= 0x20 && code < 0x7F)
      out += c;
    else
      platform::AppendUtf8(out, platform::CellGlyph(code));
  }
  return out;
}

int FirstControlByte(std::string_view cp437text) {
  for (char c : cp437text) {
    auto code = static_cast<uint8_t>(c);
    if (code < 0x20 || code == 0x7F) return code;
  }
  return -1;
}

}  // namespace dbtools
