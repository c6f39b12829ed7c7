#include "platform/escape.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string in, shown;
};

TEST(Escape, MessagesShowControlsAndBadBytesEscaped) {
  const Case utf8[] = {{"64-17-5", "64-17-5"},
                       {"\x1B[2J\x1B]0;x\x07", "\\x1B[2J\\x1B]0;x\\x07"},
                       {"a\tb\x7F\n", "a\\x09b\\x7F\\x0A"},
                       {"\xC2\x9B"
                        "31m",
                        "\\u009B31m"},
                       {"\xFF\xC3", "\\xFF\\xC3"},
                       {"\xC0\xAF", "\\xC0\\xAF"},  // an overlong "/"
                       {"M\xC3\xBCller \\ \xE2\x82\xAC", "M\xC3\xBCller \\ \xE2\x82\xAC"},
                       {std::string("a\0b", 3), "a\\x00b"}};
  for (const Case& c : utf8) {
    EXPECT_EQ(platform::ShowUtf8(c.in), c.shown) << c.shown;
    // A message shown whole after its parts were shows them once.
    EXPECT_EQ(platform::ShowUtf8(platform::ShowUtf8(c.in)), c.shown) << c.shown;
  }
  // Byte 81 is ü in code page 437 and comes out as the UTF-8 bytes C3 BC.
  const Case cp437[] = {{"C2 H6 O", "C2 H6 O"},
                        {"M\x81ller\x1B[2J", "M\xC3\xBCller\\x1B[2J"},
                        {std::string("\0\x01\x7F", 3), "\\x00\\x01\\x7F"}};
  for (const Case& c : cp437) EXPECT_EQ(platform::ShowCp437(c.in), c.shown) << c.shown;
}

}  // namespace
