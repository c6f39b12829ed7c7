// Key decoding from the raw bytes that each terminal family sends: the bytes
// go through a real ncurses screen on a pipe, set up for the TERM in question.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include "platform/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace {

using platform::ExtKey;

struct KeyCase {
  std::string sent;      // bytes from the terminal
  std::string expected;  // PC key bytes
};

// An ncurses screen reading from a pipe, as the terminal backend reads the tty.
class PipeTerminal {
 public:
  explicit PipeTerminal(const char* termName) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (pipe(fds_) != 0) return;
    in_ = fdopen(fds_[0], "r");
    out_ = std::fopen("/dev/null", "w");
    screen_ = newterm(termName, out_, in_);
    if (screen_ == nullptr) return;
    set_term(screen_);
    platform::SetUpTerminalKeys();
  }
  ~PipeTerminal() {
    if (screen_) {
      endwin();
      delscreen(screen_);
    }
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    close(fds_[1]);
  }
  bool ok() const { return screen_ != nullptr; }

  // The PC key bytes that the terminal's bytes decode to.
  std::string Decode(const std::string& sent) {
    platform::FlushKeys();
    EXPECT_EQ(write(fds_[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    platform::ReadTerminalKeys(200);
    std::string got;
    while (!platform::KeyQueueEmpty()) got += static_cast<char>(platform::ReadKeyByte());
    return got;
  }

 private:
  int fds_[2] = {-1, -1};
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
};

std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

void ExpectKeys(const char* termName, const std::vector<KeyCase>& cases) {
  PipeTerminal terminal(termName);
  ASSERT_TRUE(terminal.ok()) << "no terminfo entry for " << termName;
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Hex(terminal.Decode(c.sent)), Hex(c.expected))
        << termName << ": sent " << Hex(c.sent);
  }
}

// Keys that reach the program the same way on every terminal: characters,
// control keys and UTF-8 input in code page 437.
const std::vector<KeyCase> kCharacterCases = {
    {"a", "a"},
    {"Z9 ", "Z9 "},
    {"\r", "\r"},
    {"\t", "\t"},
    {"\x7f", "\b"},
    {"\b", "\b"},
    {"\x01", "\x01"},
    {"\x11", "\x11"},  // ^Q: no flow control swallows it
    {"\x13", "\x13"},  // ^S
    {"\x03", "\x03"},  // ^C: no signal
    {"\x1a", "\x1a"},
    {"\x1b", "\x1b"},
    {"\x1b\x1b", "\x1b\x1b"},
    {"\x1bx", ExtKey(0x2D)},  // Alt with a letter: its PC Alt code, no Esc
    {"\x1b"
     "a",
     ExtKey(0x1E)},
    {"\x1bQ", ExtKey(0x10)},
    {"\x1bm", ExtKey(0x32)},
    {"\x1bO", ExtKey(0x18)},
    {"\x1b"
     "1",
     ExtKey(0x78)},
    {"\x1b"
     "0",
     ExtKey(0x81)},
    {"\x1b-", "\x1b-"},  // no Alt code: Esc, then the key
    {"\x1b"
     "ab",
     ExtKey(0x1E) + "b"},
    {"\x1b[", ""},  // the start of a sequence that never ends is no key
    {"ä", "\x84"},
    {"ÄÖÜß", "\x8E\x99\x9A\xE1"},
    {"µ°±", "\xE6\xF8\xF1"},
    {"€", ""},  // no CP437 code: dropped
    {"x€y", "xy"},
    {"►", ""},  // a screen glyph of a control code is no key
    // A byte that is not valid UTF-8 is the Latin-1 character it names, and
    // every key after it arrives.
    {"a\xE4"
     "bcd",
     "a\x84"
     "bcd"},
    {"a\xE4" + std::string(30, 'x'), "a\x84" + std::string(30, 'x')},
    {"\xE4", "\x84"},
    {"\xFC\xDF", "\x81\xE1"},
    {"\xE4\r", "\x84\r"},
    {"\xE4\x1bOP", "\x84" + ExtKey(0x3B)},
    {"\xE4\x1b[11~x", "\x84" + ExtKey(0x3B) + "x"},
    {"\xC4\x1b", "\x8E\x1b"},
    // No other spelling of a character: each byte of a malformed sequence is
    // its Latin-1 character, the C1 codes and those outside CP437 dropped.
    {"\xC0\xAF"
     "a",
     "a"},  // overlong "/"
    {"\xED\xA0\x80"
     "b",
     "\xA1\xFF"
     "b"},  // surrogate: i-acute, no-break space
    {"\xF4\x90\x80\x80"
     "c",
     "\x93"
     "c"},  // above U+10FFFF: o-circumflex
    {"\x80\xBF"
     "d",
     "\xA8"
     "d"},  // stray continuation bytes
    {"\xE2\x82"
     "e",
     "\x83"
     "e"},  // a cut sequence: a-circumflex
    {"\xC3\xA4\xE4\xC3\xA4", "\x84\x84\x84"},
};

TEST(TerminalKeys, CharactersAndControlKeysOnEveryFamily) {
  for (const char* name : {"xterm", "linux", "screen", "tmux-256color"}) {
    ExpectKeys(name, kCharacterCases);
  }
}

TEST(TerminalKeys, Xterm) {
  ExpectKeys("xterm", {
                          {"\x1bOP", ExtKey(0x3B)},
                          {"\x1bOS", ExtKey(0x3E)},
                          {"\x1b[15~", ExtKey(0x3F)},
                          {"\x1b[21~", ExtKey(0x44)},
                          {"\x1b[1;2P", ExtKey(0x54)},
                          {"\x1b[21;2~", ExtKey(0x5D)},
                          {"\x1b[1;5P", ExtKey(0x5E)},
                          {"\x1b[21;5~", ExtKey(0x67)},
                          {"\x1b[1;3P", ExtKey(0x68)},
                          {"\x1b[21;3~", ExtKey(0x71)},
                          {"\x1b[Z", ExtKey(0x0F)},
                          {"\x1bOA", ExtKey(0x48)},
                          {"\x1bOB", ExtKey(0x50)},
                          {"\x1bOD", ExtKey(0x4B)},
                          {"\x1bOC", ExtKey(0x4D)},
                          {"\x1b[A", ExtKey(0x48)},
                          {"\x1b[1;2A", ExtKey(0x48)},
                          {"\x1bOH", ExtKey(0x47)},
                          {"\x1b[H", ExtKey(0x47)},
                          {"\x1bOF", ExtKey(0x4F)},
                          {"\x1b[5~", ExtKey(0x49)},
                          {"\x1b[6~", ExtKey(0x51)},
                          {"\x1b[2~", ExtKey(0x52)},
                          {"\x1b[3~", ExtKey(0x53)},
                          {"\x1b[1;5D", ExtKey(0x73)},
                          {"\x1b[1;5C", ExtKey(0x74)},
                          {"\x1b[1;5H", ExtKey(0x77)},
                          {"\x1b[1;5F", ExtKey(0x75)},
                          {"\x1bOM", "\r"},
                          {"\x1bOp", "0"},
                          {"\x1b[1;6P", ""},   // Ctrl-Shift-F1 has no PC code
                          {"\x1b[99~x", "x"},  // an unknown sequence is swallowed
                          {"\x1b[1;2P\x1b[B", ExtKey(0x54) + ExtKey(0x50)},
                      });
}

TEST(TerminalKeys, LinuxConsole) {
  ExpectKeys("linux", {
                          {"\x1b[[A", ExtKey(0x3B)},
                          {"\x1b[[E", ExtKey(0x3F)},
                          {"\x1b[17~", ExtKey(0x40)},
                          {"\x1b[21~", ExtKey(0x44)},
                          {"\x1b[25~", ExtKey(0x54)},  // Shift-F1 arrives as F13
                          {"\x1b[34~", ExtKey(0x5B)},  // Shift-F8 as F20
                          {"\x1b[A", ExtKey(0x48)},
                          {"\x1b[D", ExtKey(0x4B)},
                          {"\x1b[1~", ExtKey(0x47)},
                          {"\x1b[4~", ExtKey(0x4F)},
                          {"\x1b[5~", ExtKey(0x49)},
                          {"\x1b[6~", ExtKey(0x51)},
                          {"\x1b[2~", ExtKey(0x52)},
                          {"\x1b[3~", ExtKey(0x53)},
                          {"\x1b\t", ExtKey(0x0F)},
                          {"\x1b[Z", ExtKey(0x0F)},
                          {"\x1b[G", "5"},  // the keypad's middle key (kb2)
                          {"\x1b[1;5D", ExtKey(0x73)},
                      });
}

// The keypad in application mode types its characters, over the entries
// that name its keys as cursor keys (xterm's ka1, kc3, ...) or as function
// keys (vt100's kf5-kf10, kf0).
const std::vector<KeyCase> kKeypadCases = {
    {"\x1bOp", "0"}, {"\x1bOq", "1"}, {"\x1bOr", "2"},  {"\x1bOs", "3"},        {"\x1bOt", "4"},
    {"\x1bOu", "5"}, {"\x1bOv", "6"}, {"\x1bOw", "7"},  {"\x1bOx", "8"},        {"\x1bOy", "9"},
    {"\x1bOn", "."}, {"\x1bOl", ","}, {"\x1bOk", "+"},  {"\x1bOm", "-"},        {"\x1bOj", "*"},
    {"\x1bOo", "/"}, {"\x1bOX", "="}, {"\x1bOM", "\r"}, {"\x1bOw\x1bOq", "71"},
};

TEST(TerminalKeys, KeypadInApplicationModeOnEveryFamily) {
  for (const char* name :
       {"xterm", "xterm-256color", "vt100", "vt220", "linux", "screen", "tmux-256color", "rxvt"}) {
    ExpectKeys(name, kKeypadCases);
  }
}

// What tmux sends (whatever TERM it sets inside), read with TERM=screen, whose
// entry knows none of the modified keys, and with TERM=tmux-256color.
const std::vector<KeyCase> kTmuxCases = {
    {"\x1bOP", ExtKey(0x3B)},     {"\x1b[15~", ExtKey(0x3F)},   {"\x1b[21~", ExtKey(0x44)},
    {"\x1b[1;2P", ExtKey(0x54)},  {"\x1b[21;2~", ExtKey(0x5D)}, {"\x1b[1;5P", ExtKey(0x5E)},
    {"\x1b[21;5~", ExtKey(0x67)}, {"\x1b[1;3P", ExtKey(0x68)},  {"\x1b[21;3~", ExtKey(0x71)},
    {"\x1b[Z", ExtKey(0x0F)},     {"\x1b[1~", ExtKey(0x47)},    {"\x1b[4~", ExtKey(0x4F)},
    {"\x1b[5~", ExtKey(0x49)},    {"\x1b[6~", ExtKey(0x51)},    {"\x1b[2~", ExtKey(0x52)},
    {"\x1b[3~", ExtKey(0x53)},    {"\x1bOA", ExtKey(0x48)},     {"\x1b[A", ExtKey(0x48)},
    {"\x1b[1;5D", ExtKey(0x73)},  {"\x1b[1;5C", ExtKey(0x74)},  {"\x1b[1;5H", ExtKey(0x77)},
    {"\x1b[1;5F", ExtKey(0x75)},  {"\x1b[1;2D", ExtKey(0x4B)},  {"\x1b[18;2~", ExtKey(0x5A)},
};

TEST(TerminalKeys, TmuxWithTermScreen) {
  ExpectKeys("screen", kTmuxCases);
}
TEST(TerminalKeys, TmuxWithTermTmux) {
  ExpectKeys("tmux-256color", kTmuxCases);
}

TEST(TerminalKeys, KeyCodesWithoutPcFormGiveNothing) {
  struct CodeCase {
    bool isKeyCode;
    uint32_t value;
    std::string expected;
  };
  const CodeCase cases[] = {
      {true, KEY_F(1), ExtKey(0x3B)},
      {true, KEY_F(10), ExtKey(0x44)},
      {true, KEY_F(13), ExtKey(0x54)},
      {true, KEY_F(22), ExtKey(0x5D)},
      {true, KEY_F(25), ExtKey(0x5E)},
      {true, KEY_F(34), ExtKey(0x67)},
      {true, KEY_F(49), ExtKey(0x68)},
      {true, KEY_F(58), ExtKey(0x71)},
      {true, KEY_F(37), ""},
      {true, KEY_BACKSPACE, "\b"},
      {true, KEY_BTAB, ExtKey(0x0F)},
      {true, KEY_MOUSE, ""},
      // The keypad keys terminfo names by their place type the digits there.
      {true, KEY_A1, "7"},
      {true, KEY_A3, "9"},
      {true, KEY_B2, "5"},
      {true, KEY_C1, "1"},
      {true, KEY_C3, "3"},
      {false, 0, ""},
      {false, 0x7F, "\b"},
      {false, 0x2302, ""},
      {false, 0xA0, "\xFF"},
  };
  for (const CodeCase& c : cases) {
    EXPECT_EQ(Hex(platform::PcKeyBytes(c.isKeyCode, c.value)), Hex(c.expected))
        << (c.isKeyCode ? "key code " : "character ") << c.value;
  }
}

}  // namespace
