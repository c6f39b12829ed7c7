// Decimal text for integers and reals, and back. The readers are forgiving:
// blanks, signs, currency and thousands characters are dropped as the user
// types them, and whatever is left that is not a number reads as 0.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "runtime/language.h"
#include "runtime/runtime.h"
#include "screen/text.h"

namespace screen {

namespace {

std::string RightAlign(std::string s, int width) {
  width = std::clamp(width, 0, int(kMaxText));
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return CutToMaxText(std::move(s));
}

void RemoveAll(std::string& s, char ch) {
  s.erase(std::remove(s.begin(), s.end(), ch), s.end());
}

void EraseLeading(std::string& s, std::string_view chars) {
  s.erase(0, std::min(s.find_first_not_of(chars), s.size()));
}

void CutAtBlank(std::string& s) {
  s = s.substr(0, s.find(' '));
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// "-"? digits: the integer form; false for anything else.
bool ParseInteger(const std::string& s, int64_t& value) {
  std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    // Saturates: a number too long for 32 bits is limited like any other.
    magnitude = std::min<int64_t>(magnitude * 10 + (s[i] - '0'), int64_t(1) << 40);
  }
  value = s[0] == '-' ? -magnitude : magnitude;
  return true;
}

// "-"? digits ("." digits)?: the real form; false for anything else.
bool ParseReal(const std::string& s, double& value) {
  std::size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  std::size_t digits = 0, point = std::string::npos;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && point == std::string::npos && digits > 0) {
      point = i;
    } else {
      return false;
    }
  }
  if (digits == 0 || point == s.size() - 1) return false;
  value = std::strtod(s.c_str(), nullptr);
  return true;
}

}  // namespace

std::string IntToStr(int32_t value, int width) {
  return RightAlign(std::to_string(value), width);
}

std::string RealToStr(double value, int width, int decimals) {
  decimals = std::clamp(decimals, 0, int(kMaxText));
  int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string text(length > 0 ? length : 0, '\0');
  std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
  char decimalChar = runtime::state.lang.DecimalChar;
  if (decimals > 0 && decimalChar != '.') std::replace(text.begin(), text.end(), '.', decimalChar);
  return RightAlign(std::move(text), width);
}

int16_t StrToInt(std::string_view input) {
  std::string s(input);
  EraseLeading(s, " ");
  if (!s.empty() && s[0] == '+') {
    s.erase(0, 1);
    EraseLeading(s, " ");
  }
  RemoveAll(s, runtime::state.lang.DecimalChar == '.' ? ',' : '.');
  if (std::size_t dollar = s.find('$'); dollar != std::string::npos) s.erase(dollar, 1);
  CutAtBlank(s);
  s = s.substr(0, s.find_first_not_of("0123456789-"));
  int64_t value = 0;
  if (!ParseInteger(s, value)) return 0;
  return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

double StrToReal(std::string_view input) {
  const char decimalChar = runtime::state.lang.DecimalChar;
  std::string s(input);
  RemoveAll(s, '$');
  EraseLeading(s, " +");
  if (!s.empty() && s[0] == '-') {
    EraseLeading(s, " +-");
    if (s.empty()) return 0;
    if (s[0] == decimalChar) s.insert(s.begin(), '0');
    s.insert(s.begin(), '-');
  }
  if (decimalChar == '.') {
    RemoveAll(s, ',');
  } else {
    RemoveAll(s, '.');
    if (std::size_t first = s.find(decimalChar); first != std::string::npos) s[first] = '.';
  }
  if (!s.empty() && s[0] == '.') s.insert(s.begin(), '0');
  CutAtBlank(s);
  std::size_t end = 0;
  while (end < s.size() && (IsDigit(s[end]) || s[end] == '.' || (s[end] == '-' && end == 0))) {
    ++end;
  }
  s.resize(end);
  if (!s.empty() && s.back() == '.') s.pop_back();
  double value = 0;
  return ParseReal(s, value) ? value : 0;
}

int32_t StrToLong(std::string_view s) {
  double value = std::clamp(StrToReal(s), -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(std::trunc(value));
}

}  // namespace screen
