/*
 * Makes control characters and undecodable bytes visible as escapes and copies other text
 * unchanged; CP437 input is converted to UTF-8 first, then takes the same path.
 */
#include "platform/escape.h"

#include <cstdio>

#include "platform/cp437.h"

namespace platform {

namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
}

}  // namespace

std::string ShowUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t start = i;
    char32_t cp = DecodeUtf8(utf8, i);
    if (cp == kInvalidUtf8) {
      // DecodeUtf8 has moved i past the bad bytes; each gets its own escape.
      for (std::size_t k = start; k < i; ++k)
        AppendEscape(out, "\\x%02X", static_cast<uint8_t>(utf8[k]));
    } else if (cp < 0x20 || cp == 0x7F) {
      AppendEscape(out, "\\x%02X", static_cast<unsigned>(cp));
    } else if (cp >= 0x80 && cp < 0xA0) {
      AppendEscape(out, "\\u%04X", static_cast<unsigned>(cp));
    } else {
      out.append(utf8.substr(start, i - start));
    }
  }
  return out;
}

std::string ShowCp437(std::string_view cp437text) {
  return ShowUtf8(Utf8FromCp437(cp437text));
}

}  // namespace platform
