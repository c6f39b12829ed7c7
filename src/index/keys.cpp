// Deriving a record's key: the key function, Soundex and complement; and the
// small text helpers of the layer.
#include <cstring>

#include "index/internal.h"
#include "runtime/hooks.h"

namespace idx {

namespace {
// Soundex digit of an upper-case letter; 0 for anything else.
char SoundexDigit(unsigned char c) {
  static const char kDigits[] = "01230120022455012623010202";  // A..Z
  if (c < 'A' || c > 'Z') return 0;
  return kDigits[c - 'A'];
}
}  // namespace

std::string SoundexCode(const std::string& text) {
  std::string upper = UpperCase(text);
  std::string code(kSoundexLength, '0');
  if (upper.empty()) return code;
  code[0] = upper[0];
  char first = SoundexDigit(static_cast<unsigned char>(upper[0]));
  char last = first ? first : '0';
  int filled = 1;
  for (std::size_t i = 1; i < upper.size() && filled < kSoundexLength; ++i) {
    char d = SoundexDigit(static_cast<unsigned char>(upper[i]));
    if (!d || d == last) continue;  // not a letter, or the same sound again
    if (d != '0') code[filled++] = d;
    last = d;
  }
  return code;
}

std::string ComplementKey(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(255 - static_cast<unsigned char>(c));
  return out;
}

std::string TransformKey(const IndexControl& c, const std::string& key) {
  if (c.soundex) return SoundexCode(key);
  if (c.descending) return ComplementKey(key);
  return key;
}

std::string MakeKeyOf(const Ix& ix) {
  std::string key = ix.c->keyFunction();
  if (key.size() > 255) key.resize(255);
  return TransformKey(*ix.c, key);
}

std::string MakeKey(int area, int order) {
  if (area < 1 || area > kAreas || order < 1 || order > kOrders) return {};
  IndexControl* c = state.table[area][order].get();
  if (!c) return {};
  return MakeKeyOf(Ix{c, area, order});
}

void SaveKeyOf(const Ix& ix, const std::string& key) {
  ix.c->savedKey[0] = uint8_t(key.size());
  if (!key.empty()) std::memcpy(ix.c->savedKey.get() + 1, key.data(), key.size());
}

std::string SavedKey(int order) {
  Ix ix = Slot(order);
  if (!ix.c) return {};
  return std::string(reinterpret_cast<const char*>(ix.c->savedKey.get() + 1), ix.c->savedKey[0]);
}

std::string KeyLengthText(int expected, const std::string& key) {
  return cp437("Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.") +
         std::string("\r\n") + cp437("Erwartete Schlüssellänge= ") + RightAligned(expected, 3) +
         "\r\n" + cp437("Schlüssel= ") + "[" + key + "] ";
}

std::string Decimal(int64_t value) {
  return std::to_string(value);
}

std::string RightAligned(int64_t value, int width) {
  std::string s = std::to_string(value);
  if (int(s.size()) < width) s.insert(0, std::size_t(width) - s.size(), ' ');
  return s;
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return text;
}

NameOptions TakeOptions(const std::string& text) {
  std::string upper = UpperCase(text);
  std::string name = text;
  // Only a-z change in upper case, so both strings keep the same positions.
  auto take = [&](const char* word) {
    auto at = upper.find(word);
    if (at == std::string::npos) return false;
    std::size_t length = std::strlen(word);
    upper.erase(at, length);
    name.erase(at, length);
    return true;
  };
  NameOptions out;
  out.cache = !take(" NOCACHE");
  out.soundex = take(" SOUNDEX");
  out.descending = take(" DESCENDING");
  auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return out;
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  auto slash = name.rfind('/');
  std::size_t own = slash == std::string::npos ? 0 : slash + 1;
  out.name = name.substr(0, own) + UpperCase(name.substr(own));
  return out;
}

bool Blank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace idx
