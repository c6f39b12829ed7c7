// Names for the cases of parameterised tests, so that the test lists (and
// ctest) say which case ran instead of showing the bytes of its parameter.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

namespace test_support {

// A text as part of a test name: letters and digits are kept; a run of
// anything else starts a new word with a capital ("digits skip the dashes"
// gives "DigitsSkipTheDashes"), or leaves "_" between two digits ("12,5"
// gives "12_5"); the minus of a number is "Minus" ("SKIP(-1)" gives
// "SKIPMinus1").
inline std::string NamePart(std::string_view text) {
  auto alnum = [&](std::size_t i) {
    return std::isalnum(static_cast<unsigned char>(text[i])) != 0;
  };
  auto digit = [&](std::size_t i) {
    return std::isdigit(static_cast<unsigned char>(text[i])) != 0;
  };
  std::string name;
  bool gap = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-' && i + 1 < text.size() && digit(i + 1) && (i == 0 || !alnum(i - 1))) {
      name += "Minus";
      gap = false;
    } else if (!alnum(i)) {
      gap = !name.empty();
    } else {
      if (gap && digit(i) && std::isdigit(static_cast<unsigned char>(name.back()))) name += '_';
      const char c = text[i];
      name +=
          gap || name.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      gap = false;
    }
  }
  return name.empty() ? "Empty" : name;
}

// Parts joined with "_", each made a name part.
inline std::string NameOf(std::initializer_list<std::string_view> parts) {
  std::string name;
  for (std::string_view part : parts) {
    if (!name.empty()) name += '_';
    name += NamePart(part);
  }
  return name;
}

// Case names that a text may not tell apart: the case's number first.
inline std::string Numbered(std::size_t index, std::string_view text) {
  return std::to_string(index) + "_" + NamePart(text);
}

// The name generator for cases that carry their own description in a field:
// INSTANTIATE_TEST_SUITE_P(Keys, EditingKeys, Values(...), NamedBy<&KeyCase::name>()).
template <auto Field>
struct NamedBy {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return NamePart(info.param.*Field);
  }
};

}  // namespace test_support
