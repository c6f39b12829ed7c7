// The target of a request, read here rather than by the HTTP library: so
// that a NUL or bytes that are not UTF-8 are refused instead of cutting or
// garbling the text the searches get.
#include <string>

#include "platform/cp437.h"
#include "serve/http.h"

namespace serve {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns the problem as text, or an empty string once out holds the decoded text; after a problem
// out may hold part of it.
std::string Decode(std::string_view text, bool plusIsBlank, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: for "%4" at its end high is -1, so low is not read
      // either.
      int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
      int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
      if (low < 0) return "a '%' in the request starts no escape (%XX)";
      // "%41" gives 4 * 16 + 1 = 65, the letter A.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      c = ' ';
    }
    if (c == '\0') return "the request holds a NUL character";
    out += c;
  }
  // Checked once all is decoded, since one character may be spread over several escapes, as in
  // "%C3%BC".
  for (std::size_t i = 0; i < out.size();) {
    if (platform::DecodeUtf8(out, i) == platform::kInvalidUtf8)
      return "the request holds text that is not UTF-8";
  }
  return {};
}

}  // namespace

// On a problem the request keeps what was read up to then, so the caller must look at the result
// first.
std::string ReadTarget(std::string_view target, Request& request) {
  std::size_t mark = target.find('?');
  std::string problem = Decode(target.substr(0, mark), false, request.path);
  if (!problem.empty() || mark == std::string_view::npos) return problem;
  std::string_view query = target.substr(mark + 1);
  // Split before decoding, so that an escaped "&" or "=" stays in its key or value: "a=1%262"
  // gives a the value "1&2".
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string key, value;
    problem = Decode(pair.substr(0, eq), true, key);
    if (problem.empty() && eq != std::string_view::npos)
      problem = Decode(pair.substr(eq + 1), true, value);
    if (!problem.empty()) return problem;
    request.arguments.emplace_back(std::move(key), std::move(value));
  }
  return {};
}

}  // namespace serve
