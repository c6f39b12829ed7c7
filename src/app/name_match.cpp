#include "app/name_match.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/records.h"
#include "screen/screen.h"

namespace app {

namespace {

// Code page 437: ä, ö, ü.
constexpr uint8_t kUmlauts[] = {0x84, 0x94, 0x81};
// Code page 437: Ä, Ö, Ü, and ß.
constexpr uint8_t kCapitalUmlauts[] = {0x8E, 0x99, 0x9A};
constexpr uint8_t kSharpS = 0xE1;

// The two letters a folded comparison puts for ä, ö, ü and ß; nullptr for
// any other code.
const char* Folded(uint8_t c) {
  switch (c) {
    case 0x84:
      return "ae";
    case 0x94:
      return "oe";
    case 0x81:
      return "ue";
    case kSharpS:
      return "ss";
    default:
      return nullptr;
  }
}

// Text already in the comparison's lower case, with the folded letters
// written out.
std::size_t Fold(const char* text, std::size_t n, char* out) {
  std::size_t k = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (const char* two = Folded(static_cast<uint8_t>(text[j]))) {
      out[k++] = two[0];
      out[k++] = two[1];
    } else {
      out[k++] = text[j];
    }
  }
  return k;
}

uint8_t ReducedChar(uint8_t ch) {
  uint8_t c = static_cast<uint8_t>(screen::LowCaseChar(static_cast<char>(ch)));
  if (c >= 'a' && c <= 'z') return c;
  if (ch == ' ') return ' ';
  if (std::find(std::begin(kUmlauts), std::end(kUmlauts), c) != std::end(kUmlauts)) return c;
  return 0;
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Lower case of eight plain ASCII characters at once: 20h is added to every
// byte from "A" to "Z" (each byte plus 3Fh reaches 80h from "A" on, plus 25h
// from "[" on; no byte below 80h carries into its neighbour).
uint64_t LowerAscii8(uint64_t x) {
  uint64_t fromA = x + 0x3F3F3F3F3F3F3F3Full;
  uint64_t pastZ = x + 0x2525252525252525ull;
  return x | ((fromA & ~pastZ & kHighBits) >> 2);
}

}  // namespace

std::string NormaliseFragment(std::string_view typed) {
  std::string f = screen::TrimRight(screen::LowerStr(typed));
  if (!f.empty() && f.back() == '#') f.back() = ' ';
  return f;
}

std::string ReducedName(std::string_view name) {
  std::string out;
  for (char ch : name) {
    if (uint8_t r = ReducedChar(static_cast<uint8_t>(ch))) out += static_cast<char>(r);
  }
  return out;
}

void PrepareMatcher(FragmentMatcher& m, const std::string& f1, const std::string& f2,
                    const std::string& f3, bool exact, bool fold) {
  m.fragments[0] = f1;
  // An empty fragment is one blank: found in every name shorter than 60
  // characters, it does not narrow the search.
  m.fragments[1] = f2.empty() ? std::string(" ") : f2;
  m.fragments[2] = f3.empty() ? std::string(" ") : f3;
  m.exact = exact;
  for (int b = 0; b < 256; ++b) {
    m.lower[b] = static_cast<uint8_t>(screen::LowCaseChar(static_cast<char>(b)));
    m.reduced[b] = ReducedChar(static_cast<uint8_t>(b));
  }
  m.fold = fold;
  if (fold) {
    for (int k = 0; k < 3; ++k) {
      m.lower[kCapitalUmlauts[k]] = kUmlauts[k];
      m.reduced[kCapitalUmlauts[k]] = kUmlauts[k];
    }
    m.reduced[kSharpS] = kSharpS;
    for (std::string& f : m.fragments) {
      std::string lower;
      for (char c : f) lower += static_cast<char>(m.lower[static_cast<uint8_t>(c)]);
      std::string folded(lower.size() * 2, ' ');
      folded.resize(Fold(lower.data(), lower.size(), folded.data()));
      f = folded;
    }
  }
  // The probes: the rarest letters of the first fragment (by how seldom they
  // occur in German and English text), each with the codes that become it
  // in the comparison name.
  static constexpr std::string_view kRareFirst = "qjxyzvkwfbpgcmuodhlrtsnaie";
  m.probeCount = 0;
  // A folded letter may stand for two others: no probe can pass over a name.
  for (char letter : fold ? std::string_view() : kRareFirst) {
    if (m.probeCount == 2) break;
    if (m.fragments[0].find(letter) == std::string::npos) continue;
    FragmentMatcher::Probe probe;
    const auto& fold = exact ? m.lower : m.reduced;
    for (int b = 1; b < 256 && probe.count <= 4; ++b) {
      if (fold[b] != static_cast<uint8_t>(letter)) continue;
      if (probe.count < 4) probe.codes[probe.count] = static_cast<uint8_t>(b);
      ++probe.count;
    }
    if (probe.count >= 1 && probe.count <= 4) m.probes[m.probeCount++] = probe;
  }
  // The eight-at-a-time conversion holds while below 80h only A-Z change.
  m.asciiCaseOnly = true;
  for (int b = 0; b < 0x80; ++b) {
    int expected = b >= 'A' && b <= 'Z' ? b + 0x20 : b;
    if (m.lower[b] != expected) m.asciiCaseOnly = false;
  }
}

bool NameMatches(const FragmentMatcher& m, std::string_view name) {
  char buffer[kNameLength];
  std::size_t n = 0;
  std::size_t length = std::min<std::size_t>(name.size(), kNameLength);
  const auto* p = reinterpret_cast<const uint8_t*>(name.data());
  for (int k = 0; k < m.probeCount; ++k) {
    const FragmentMatcher::Probe& probe = m.probes[k];
    bool held = false;
    for (int c = 0; c < probe.count && !held; ++c) held = std::memchr(p, probe.codes[c], length);
    if (!held) return false;
  }
  if (m.exact) {
    std::size_t j = 0;
    if (m.asciiCaseOnly) {
      for (; j + 8 <= length; j += 8) {
        uint64_t x;
        std::memcpy(&x, p + j, 8);
        if (x & kHighBits) {
          for (std::size_t k = j; k < j + 8; ++k) buffer[k] = static_cast<char>(m.lower[p[k]]);
        } else {
          x = LowerAscii8(x);
          std::memcpy(buffer + j, &x, 8);
        }
      }
    }
    for (; j < length; ++j) buffer[j] = static_cast<char>(m.lower[p[j]]);
    n = length;
  } else {
    for (std::size_t j = 0; j < length; ++j) {
      uint8_t r = m.reduced[p[j]];
      buffer[n] = static_cast<char>(r);
      n += r != 0;
    }
  }
  std::string_view compared(buffer, n);
  char folded[2 * kNameLength];
  if (m.fold) compared = std::string_view(folded, Fold(buffer, n, folded));
  for (const std::string& f : m.fragments) {
    if (compared.find(f) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace app
