#include "text.h"

#include <cstdio>

#include "platform/cp437.h"

namespace dbtools {

namespace {

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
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

std::string ShowUtf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t start = i;
    char32_t cp = platform::DecodeUtf8(utf8, i);
    if (cp == platform::kInvalidUtf8) {
      for (std::size_t k = start; k < i; ++k)
        AppendEscape(out, "\\x%02X", static_cast<uint8_t>(utf8[k]));
    } else if (cp < 0x20 || cp == 0x7F) {
      AppendEscape(out, "\\x%02X", static_cast<unsigned>(cp));
    } else if (IsControl(cp)) {
      AppendEscape(out, "\\u%04X", static_cast<unsigned>(cp));
    } else if (cp == '\\') {
      out += "\\\\";
    } else {
      out.append(utf8.substr(start, i - start));
    }
  }
  return out;
}

std::string ShowCp437(std::string_view cp437text) {
  std::string out;
  for (char c : cp437text) {
    auto code = static_cast<uint8_t>(c);
    if (code < 0x20 || code == 0x7F)
      AppendEscape(out, "\\x%02X", code);
    else if (c == '\\')
      out += "\\\\";
    else if (code < 0x80)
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
