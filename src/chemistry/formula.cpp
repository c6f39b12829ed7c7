#include <map>
#include <vector>

#include "chemistry/chemistry.h"

namespace chemistry {

namespace {

// The counts of one formula or bracket, by element symbol.
using Counts = std::map<std::string, long long, std::less<>>;

// No substance has more atoms of one element; the limit keeps sums and
// products of counts far from overflow.
constexpr long long kMaxCount = 99999999;
// Deeper brackets are no formula of a substance.
constexpr std::size_t kMaxDepth = 16;

constexpr std::string_view kCaseHint =
    " (element symbols are case-sensitive: a capital letter, then a small one, as in NaCl "
    "or CCl4)";

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string Stored(const Counts& counts) {
  std::string out;
  auto add = [&](std::string_view symbol, long long n) {
    if (!out.empty()) out += ' ';
    out += symbol;
    if (n != 1) out += std::to_string(n);
  };
  if (auto c = counts.find("C"); c != counts.end()) add("C", c->second);
  if (auto h = counts.find("H"); h != counts.end()) add("H", h->second);
  for (const auto& [symbol, n] : counts)
    if (symbol != "C" && symbol != "H") add(symbol, n);
  return out;
}

// One character of the typed text beyond ASCII that a formula may hold, as
// UTF-8: the hydrate dots, subscript digits, and the signs and superscript
// digits of a charge.
enum class Mark { kNone, kDot, kSubscript, kCharge };
struct Wide {
  std::string_view utf8;
  Mark mark;
  int digit;
};
constexpr Wide kWide[] = {
    {"\u00B7", Mark::kDot, 0},       {"\u2219", Mark::kDot, 0},
    {"\u22C5", Mark::kDot, 0},       {"\u2022", Mark::kDot, 0},
    {"\u2080", Mark::kSubscript, 0}, {"\u2081", Mark::kSubscript, 1},
    {"\u2082", Mark::kSubscript, 2}, {"\u2083", Mark::kSubscript, 3},
    {"\u2084", Mark::kSubscript, 4}, {"\u2085", Mark::kSubscript, 5},
    {"\u2086", Mark::kSubscript, 6}, {"\u2087", Mark::kSubscript, 7},
    {"\u2088", Mark::kSubscript, 8}, {"\u2089", Mark::kSubscript, 9},
    {"\u207A", Mark::kCharge, 0},    {"\u207B", Mark::kCharge, 0},
    {"\u2212", Mark::kCharge, 0},    {"\u00B9", Mark::kCharge, 0},
    {"\u00B2", Mark::kCharge, 0},    {"\u00B3", Mark::kCharge, 0},
    {"\u2070", Mark::kCharge, 0},    {"\u2074", Mark::kCharge, 0},
    {"\u2075", Mark::kCharge, 0},    {"\u2076", Mark::kCharge, 0},
    {"\u2077", Mark::kCharge, 0},    {"\u2078", Mark::kCharge, 0},
    {"\u2079", Mark::kCharge, 0},
};

struct Parser {
  std::string_view text;
  std::size_t at = 0;
  std::string problem;
};

// The mark at the parser's position and its length in bytes; a mark of
// kNone and length 1 for an ASCII character or a byte of anything else.
Mark MarkAt(const Parser& p, std::size_t& length, int& digit) {
  for (const Wide& w : kWide)
    if (p.text.substr(p.at, w.utf8.size()) == w.utf8) {
      length = w.utf8.size();
      digit = w.digit;
      return w.mark;
    }
  length = 1;
  digit = 0;
  return Mark::kNone;
}

bool Fail(Parser& p, std::string problem) {
  if (p.problem.empty()) p.problem = std::move(problem);
  return false;
}

bool AtDot(const Parser& p) {
  std::size_t length;
  int digit;
  char c = p.text[p.at];
  return c == '.' || c == '*' || MarkAt(p, length, digit) == Mark::kDot;
}

// Digits (ASCII or subscript) at the position: false with nothing read when
// there are none; a count of 0 or with a leading zero is a problem.
bool ReadCount(Parser& p, long long& n, bool& found) {
  found = false;
  n = 0;
  std::string digits;
  while (p.at < p.text.size()) {
    std::size_t length;
    int digit;
    if (IsDigit(p.text[p.at])) {
      digit = p.text[p.at] - '0';
      length = 1;
    } else if (MarkAt(p, length, digit) != Mark::kSubscript) {
      break;
    }
    p.at += length;
    digits += static_cast<char>('0' + digit);
    n = n * 10 + digit;
    if (n > kMaxCount) return Fail(p, "count " + digits + "... is too large");
  }
  if (digits.empty()) return true;
  found = true;
  if (digits[0] == '0')
    return Fail(p, "count '" + digits + "' begins with 0 (the letter O is oxygen)");
  return true;
}

bool Add(Parser& p, Counts& into, std::string_view symbol, long long n) {
  long long& total = into[std::string(symbol)];
  total += n;
  if (total > kMaxCount) return Fail(p, "the count of " + std::string(symbol) + " is too large");
  return true;
}

bool Merge(Parser& p, Counts& into, const Counts& part, long long times) {
  for (const auto& [symbol, n] : part) {
    if (n > kMaxCount / times) return Fail(p, "the count of " + symbol + " is too large");
    if (!Add(p, into, symbol, n * times)) return false;
  }
  return true;
}

void SkipBlanks(Parser& p) {
  while (p.at < p.text.size() && (p.text[p.at] == ' ' || p.text[p.at] == '\t')) ++p.at;
}

// A character that has no place in a formula, named where it can be shown.
std::string Stray(const Parser& p) {
  unsigned char c = static_cast<unsigned char>(p.text[p.at]);
  if (c > ' ' && c < 0x7F)
    return '\'' + std::string(1, static_cast<char>(c)) + "' has no place in a formula";
  return "a character at position " + std::to_string(p.at + 1) + " has no place in a formula";
}

// One part of the formula (the whole of it, or what follows a hydrate
// dot), up to a dot or the end: element symbols with counts and brackets.
bool ReadPart(Parser& p, Counts& part) {
  struct Open {
    Counts counts;
    char close;
  };
  std::vector<Open> open;
  open.push_back({{}, 0});
  bool any = false;
  while (true) {
    SkipBlanks(p);
    if (p.at == p.text.size() || AtDot(p)) break;
    char c = p.text[p.at];
    std::size_t length;
    int digit;
    Mark mark = MarkAt(p, length, digit);
    if (IsUpper(c)) {
      std::size_t from = p.at++;
      while (p.at < p.text.size() && IsLower(p.text[p.at])) ++p.at;
      std::string_view symbol = p.text.substr(from, p.at - from);
      // A capital that makes a symbol with the capital before it when written
      // small (the L of CL, the A of NA) is a matter of case.
      const bool joins = symbol.size() == 1 && from > 0 && IsUpper(p.text[from - 1]) &&
                         IsElementSymbol(std::string{p.text[from - 1], char(c - 'A' + 'a')});
      if (!IsElementSymbol(symbol))
        return Fail(p, '\'' + std::string(symbol) + "' is not an element symbol" +
                           (joins ? std::string(kCaseHint) : ""));
      long long n;
      bool counted;
      if (!ReadCount(p, n, counted) || !Add(p, open.back().counts, symbol, counted ? n : 1))
        return false;
      any = true;
    } else if (IsLower(c)) {
      return Fail(p, '\'' + std::string(1, c) + "' does not begin an element symbol" +
                         std::string(kCaseHint));
    } else if (c == '(' || c == '[') {
      if (open.size() > kMaxDepth) return Fail(p, "the brackets are nested too deeply");
      open.push_back({{}, c == '(' ? ')' : ']'});
      ++p.at;
    } else if (c == ')' || c == ']') {
      if (open.size() == 1 || open.back().close != c)
        return Fail(p, '\'' + std::string(1, c) + "' closes no bracket");
      if (open.back().counts.empty()) return Fail(p, "a bracket holds no element");
      ++p.at;
      long long n;
      bool counted;
      if (!ReadCount(p, n, counted)) return false;
      Counts inner = std::move(open.back().counts);
      open.pop_back();
      if (!Merge(p, open.back().counts, inner, counted ? n : 1)) return false;
    } else if (c == '+' || c == '-' || c == '^' || mark == Mark::kCharge) {
      return Fail(p,
                  "a charge has no place in a formula (give the neutral substance, like NaCl for "
                  "Na+ Cl-)");
    } else if (IsDigit(c) || mark == Mark::kSubscript) {
      return Fail(p, "a count stands right after its element symbol or bracket");
    } else {
      return Fail(p, Stray(p));
    }
  }
  if (open.size() > 1)
    return Fail(p, std::string("a bracket is not closed (missing '") + open.back().close + "')");
  if (!any) return Fail(p, "a hydrate dot stands without a part on each side");
  part = std::move(open.back().counts);
  return true;
}

}  // namespace

Reading StoredFormula(std::string_view typed) {
  Parser p;
  p.text = typed;
  SkipBlanks(p);
  if (p.at == typed.size()) return Reading{{}, "no formula given"};
  Counts total;
  bool first = true;
  while (p.problem.empty()) {
    long long times = 1;
    if (!first) {
      std::size_t length;
      int digit;
      p.at += p.text[p.at] == '.' || p.text[p.at] == '*' ? 1 : (MarkAt(p, length, digit), length);
      SkipBlanks(p);
      bool counted;
      if (!ReadCount(p, times, counted)) break;
      if (!counted) times = 1;
    }
    first = false;
    Counts part;
    if (!ReadPart(p, part) || !Merge(p, total, part, times)) break;
    if (p.at == typed.size()) return Reading{Stored(total), {}};
  }
  return Reading{{}, p.problem};
}

std::string FormulaProblem(std::string_view f) {
  if (f.empty()) return {};
  Counts counts;
  std::size_t i = 0;
  while (true) {
    if (i >= f.size() || !IsUpper(f[i]))
      return "each element symbol begins with a capital letter, single blanks between the "
             "elements";
    std::size_t from = i++;
    while (i < f.size() && IsLower(f[i])) ++i;
    std::string symbol(f.substr(from, i - from));
    std::size_t digits = i;
    while (i < f.size() && IsDigit(f[i])) ++i;
    std::string_view count = f.substr(digits, i - digits);
    if (!IsElementSymbol(symbol)) return "'" + symbol + "' is not an element symbol";
    if (!count.empty() && (count[0] == '0' || count == "1"))
      return "count '" + std::string(count) + "' of " + symbol +
             " (a count of 1 is left out, and counts have no leading zero)";
    if (count.size() > 8) return "the count of " + symbol + " is too large";
    if (counts.count(symbol)) return symbol + " appears twice";
    counts[symbol] = count.empty() ? 1 : std::stoll(std::string(count));
    if (i == f.size()) break;
    if (f[i] != ' ') return "the elements are separated by single blanks (like C2 H6 O)";
    ++i;
  }
  std::string expected = Stored(counts);
  if (expected != f)
    return "the elements are out of order (write '" + expected +
           "': carbon, hydrogen, then the others alphabetically)";
  return {};
}

}  // namespace chemistry
