// Blank and character strings, trimming and case with the umlauts of code
// page 437.
#include "screen/text.h"

#include <algorithm>

#include "runtime/language.h"
#include "runtime/runtime.h"

namespace screen {

namespace {

// Lower/upper pairs beyond A-Z: ä Ä, ö Ö, ü Ü, ñ Ñ, é É, å Å, ç Ç, æ Æ.
constexpr uint8_t kCasePairs[][2] = {{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0xA4, 0xA5},
                                     {0x82, 0x90}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}};
constexpr char kSharpS = '\xE1';  // ß

}  // namespace

// A copy of the first kMaxText characters rather than resize(), after which
// GCC 12 with LTO sees a write beyond the string's own buffer
// (-Wstringop-overflow, GCC bug 109299).
std::string CutToMaxText(std::string s) {
  if (s.size() > kMaxText) s = s.substr(0, kMaxText);
  return s;
}

std::string Replicate(char ch, int n) {
  return std::string(static_cast<std::size_t>(std::clamp(n, 0, int(kMaxText))), ch);
}

std::string Spaces(int n) {
  return Replicate(' ', n);
}

std::string TrimLeft(std::string_view s) {
  std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string TrimRight(std::string_view s) {
  std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

char UpCaseChar(char ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<char>(ch - 'a' + 'A');
  for (const auto& pair : kCasePairs) {
    if (static_cast<uint8_t>(ch) == pair[0]) return static_cast<char>(pair[1]);
  }
  return ch;
}

char LowCaseChar(char ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<char>(ch - 'A' + 'a');
  for (const auto& pair : kCasePairs) {
    if (static_cast<uint8_t>(ch) == pair[1]) return static_cast<char>(pair[0]);
  }
  return ch;
}

std::string UpperStr(std::string_view s) {
  bool german = runtime::state.lang.Language == 5;
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    if (german && ch == kSharpS) {
      out += "SS";
    } else {
      out += UpCaseChar(ch);
    }
  }
  return CutToMaxText(std::move(out));
}

std::string LowerStr(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = LowCaseChar(ch);
  return CutToMaxText(std::move(out));
}

uint8_t CountChar(char ch, std::string_view s) {
  auto count = std::count(s.begin(), s.end(), ch);
  return static_cast<uint8_t>(std::min<std::ptrdiff_t>(count, 255));
}

uint8_t NthCharPos(int n, char ch, std::string_view s) {
  if (n < 1) return 0;
  std::size_t limit = std::min(s.size(), kMaxText);
  for (std::size_t i = 0; i < limit; ++i) {
    if (s[i] == ch && --n == 0) return static_cast<uint8_t>(i + 1);
  }
  return 0;
}

}  // namespace screen
