#include "platform/terminal_keys.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include <cwchar>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/terminal_glyphs.h"
#include "platform/terminal_state.h"

namespace platform {

namespace {

// Key codes of our own (from kOwnKeyCodeBase on) stand for sequences that
// ncurses does not know; ncurses hands out its run-time codes just above
// KEY_MAX, far below these.
constexpr int kEscDelayMs = 25;

std::string Ext(uint8_t scan) {
  return ExtKey(scan);
}

TerminalKeyState& keyState = state.terminalKeys;

// The fixed ncurses key codes. A shifted cursor key reads as the plain key,
// as on a PC. The keypad keys that terminfo names by their place (ka1 the
// upper left, kb2 the centre, ...) type the digits at those places.
std::string FixedKeyBytes(int code) {
  switch (code) {
    case KEY_UP:
    case KEY_SR:
      return Ext(scan::Up);
    case KEY_DOWN:
    case KEY_SF:
      return Ext(scan::Down);
    case KEY_LEFT:
    case KEY_SLEFT:
      return Ext(scan::Left);
    case KEY_RIGHT:
    case KEY_SRIGHT:
      return Ext(scan::Right);
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_FIND:
      return Ext(scan::Home);
    case KEY_END:
    case KEY_SEND:
    case KEY_SELECT:
      return Ext(scan::End);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
      return Ext(scan::PgUp);
    case KEY_NPAGE:
    case KEY_SNEXT:
      return Ext(scan::PgDn);
    case KEY_IC:
    case KEY_SIC:
      return Ext(scan::Ins);
    case KEY_DC:
    case KEY_SDC:
      return Ext(scan::Del);
    case KEY_A1:
      return "7";
    case KEY_A3:
      return "9";
    case KEY_B2:
      return "5";
    case KEY_C1:
      return "1";
    case KEY_C3:
      return "3";
    case KEY_BTAB:
      return Ext(scan::ShiftTab);
    case KEY_BACKSPACE:
      return "\b";
    case KEY_ENTER:
      return "\r";
    case KEY_SUSPEND:  // ^Z, which the Linux console's entry names
      return "\x1a";
  }
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    int n = code - KEY_F(0);
    // Groups of twelve: plain, Shift, Ctrl, Ctrl-Shift, Alt. F1-F10 of the
    // plain, Shift, Ctrl and Alt groups have their PC codes; F11 and F12
    // those of the enhanced keyboard.
    int group = (n - 1) / 12, key = (n - 1) % 12;
    static const uint8_t firstScan[5] = {scan::F1, 0x54, 0x5E, 0, 0x68};
    static const uint8_t f11Scan[5] = {0x85, 0x87, 0x89, 0, 0x8B};
    if (firstScan[group] == 0) return {};
    if (key < 10) return Ext(static_cast<uint8_t>(firstScan[group] + key));
    return Ext(static_cast<uint8_t>(f11Scan[group] + (key - 10)));
  }
  return {};
}

// Extended terminfo names whose keys the program reads.
struct NamedKey {
  const char* capability;
  std::string bytes;
};

const NamedKey* NamedKeys(std::size_t& count) {
  static const NamedKey keys[] = {
      {"kLFT5", Ext(scan::CtrlLeft)},
      {"kRIT5", Ext(scan::CtrlRight)},
      {"kHOM5", Ext(scan::CtrlHome)},
      {"kEND5", Ext(scan::CtrlEnd)},
      {"kpZRO", "0"},
      {"kpDOT", "."},
      {"kpCMA", ","},
      {"kpADD", "+"},
      {"kpSUB", "-"},
      {"kpMUL", "*"},
      {"kpDIV", "/"},
  };
  count = sizeof keys / sizeof keys[0];
  return keys;
}

// Sequences that terminals send and their terminfo entries often lack: the
// normal and application cursor forms, the vt220/rxvt/Linux editing and
// function keys, and the xterm modifier forms that tmux sends even where
// TERM is screen.
struct KnownSequence {
  std::string sequence;
  std::string bytes;
};

std::vector<KnownSequence> BuildKnownSequences() {
  std::vector<KnownSequence> table = {
      {"\x1b[A", Ext(scan::Up)},          {"\x1b[B", Ext(scan::Down)},
      {"\x1b[C", Ext(scan::Right)},       {"\x1b[D", Ext(scan::Left)},
      {"\x1bOA", Ext(scan::Up)},          {"\x1bOB", Ext(scan::Down)},
      {"\x1bOC", Ext(scan::Right)},       {"\x1bOD", Ext(scan::Left)},
      {"\x1b[H", Ext(scan::Home)},        {"\x1bOH", Ext(scan::Home)},
      {"\x1b[1~", Ext(scan::Home)},       {"\x1b[7~", Ext(scan::Home)},
      {"\x1b[F", Ext(scan::End)},         {"\x1bOF", Ext(scan::End)},
      {"\x1b[4~", Ext(scan::End)},        {"\x1b[8~", Ext(scan::End)},
      {"\x1b[2~", Ext(scan::Ins)},        {"\x1b[3~", Ext(scan::Del)},
      {"\x1b[5~", Ext(scan::PgUp)},       {"\x1b[6~", Ext(scan::PgDn)},
      {"\x1b[Z", Ext(scan::ShiftTab)},    {"\x1b[[A", Ext(scan::F1)},
      {"\x1b[[B", Ext(scan::F2)},         {"\x1b[[C", Ext(scan::F3)},
      {"\x1b[[D", Ext(scan::F4)},         {"\x1b[[E", Ext(scan::F5)},
      {"\x1b[11~", Ext(scan::F1)},        {"\x1b[12~", Ext(scan::F2)},
      {"\x1b[13~", Ext(scan::F3)},        {"\x1b[14~", Ext(scan::F4)},
      {"\x1b[1;5D", Ext(scan::CtrlLeft)}, {"\x1b[1;5C", Ext(scan::CtrlRight)},
      {"\x1b[1;5H", Ext(scan::CtrlHome)}, {"\x1b[1;5F", Ext(scan::CtrlEnd)},
      {"\x1bOd", Ext(scan::CtrlLeft)},    {"\x1bOc", Ext(scan::CtrlRight)},
      {"\x1b[7^", Ext(scan::CtrlHome)},   {"\x1b[8^", Ext(scan::CtrlEnd)},
      {"\x1b[1;2A", Ext(scan::Up)},       {"\x1b[1;2B", Ext(scan::Down)},
      {"\x1b[1;2C", Ext(scan::Right)},    {"\x1b[1;2D", Ext(scan::Left)},
  };
  // F1-F10 in their plain forms and with Shift (2), Alt (3) and Ctrl (5).
  static const char* const fkeyCsi[10] = {"P", "Q", "R", "S", "15", "17", "18", "19", "20", "21"};
  struct Modifier {
    int parameter;  // 1: unmodified
    uint8_t firstScan;
  };
  static const Modifier modifiers[] = {{1, scan::F1}, {2, 0x54}, {3, 0x68}, {5, 0x5E}};
  for (const Modifier& m : modifiers) {
    for (int k = 0; k < 10; ++k) {
      std::string csi = fkeyCsi[k];
      std::string seq;
      if (k < 4) {
        seq = m.parameter == 1 ? "\x1bO" + csi : "\x1b[1;" + std::to_string(m.parameter) + csi;
      } else {
        seq = "\x1b[" + csi;
        if (m.parameter != 1) seq += ';' + std::to_string(m.parameter);
        seq += '~';
      }
      table.push_back({seq, Ext(static_cast<uint8_t>(m.firstScan + k))});
    }
  }
  return table;
}

// What the numeric keypad sends in application mode (DEC's SS3 forms, which
// xterm, tmux, screen, the Linux console, PuTTY and Tera Term share): the
// characters on its keys. They hold over a terminfo entry that names these
// sequences otherwise, as vt100's does with its keypad as F5-F10.
std::vector<KnownSequence> KeypadSequences() {
  std::vector<KnownSequence> table;
  for (char digit = '0'; digit <= '9'; ++digit) {
    table.push_back(
        {std::string("\x1bO") + static_cast<char>('p' + (digit - '0')), std::string(1, digit)});
  }
  for (const char* pair : {"n.", "l,", "k+", "m-", "j*", "o/", "X=", "M\r"}) {
    table.push_back({std::string("\x1bO") + pair[0], std::string(1, pair[1])});
  }
  return table;
}

bool Decodable(int code) {
  return !FixedKeyBytes(code).empty() || keyState.runTimeCodes.count(code) != 0;
}

// Makes sure the sequence reads as bytes: if ncurses binds it to a code we do
// not decode, that code gets the meaning; if it is unbound, we bind our own.
void BindSequence(const std::string& sequence, const std::string& bytes) {
  int code = key_defined(sequence.c_str());
  if (code > 0) {
    if (!Decodable(code)) keyState.runTimeCodes[code] = bytes;
  } else if (code == 0) {
    int own = keyState.nextOwnCode++;
    if (define_key(sequence.c_str(), own) == OK) keyState.runTimeCodes[own] = bytes;
  }
  // code < 0: the sequence collides with a longer or shorter one; ncurses
  // keeps its own reading.
}

// Binds the sequence to the bytes whatever ncurses has bound it to.
void BindSequenceOver(const std::string& sequence, const std::string& bytes) {
  if (key_defined(sequence.c_str()) > 0) define_key(sequence.c_str(), 0);
  BindSequence(sequence, bytes);
}

void PushBytes(const std::string& bytes) {
  if (bytes.size() == 2 && bytes[0] == '\0') {
    PushKeyExtended(static_cast<uint8_t>(bytes[1]));
  } else {
    for (char c : bytes) PushKeyChar(static_cast<uint8_t>(c));
  }
}

// ncurses hands out bytes (below 256) and key codes (from KEY_MIN); the
// bytes are put together into UTF-8 characters here, not by ncurses, which
// drops every key that comes with a byte it cannot decode.
int NextInput(int timeoutMs = 0) {
  wtimeout(stdscr, timeoutMs);
  return wgetch(stdscr);
}

// The PC scan codes of Alt with a letter, A to Z, and with a digit, 1 to 0.
constexpr uint8_t kAltLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Alt-key scan code for the character sent after an Esc, or 0. Terminals send
// Alt with a key as Esc and the key.
uint8_t AltScan(int c) {
  if (c >= 'a' && c <= 'z') return kAltLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kAltLetterScan[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x78 + (c - '1'));
  if (c == '0') return 0x81;
  return 0;
}

// An Esc that ncurses returns while more input is already there starts a
// sequence it does not know (CSI or SS3), or is Alt with a key: swallow the
// sequence rather than deliver its characters as typed keys. Returns the
// input that follows.
int AfterEscape() {
  int r = NextInput();
  if (r == 'O') {
    r = NextInput();
    if (r == ERR) {
      PushKeyExtended(AltScan('O'));
      return r;
    }
    return NextInput();
  }
  if (r == '[') {
    for (int n = 0; n < 32; ++n) {
      r = NextInput();
      if (r == ERR) return r;
      if (r >= 0x40 && r <= 0x7E) break;
    }
    return NextInput();
  }
  if (uint8_t alt = AltScan(r); alt != 0) {
    PushKeyExtended(alt);
    return NextInput();
  }
  PushKeyChar(27);
  return r;
}

// Delivers the characters at the front of the pending bytes. A byte that is
// not part of a valid sequence is the Latin-1 character it names, so that no
// key after it is lost and a Latin-1 terminal types its umlauts. A valid
// beginning stays pending unless all must go.
void DeliverUtf8(std::string& pending, bool all) {
  while (!pending.empty()) {
    Utf8Step step = ReadUtf8(pending, 0);
    if (step.form == Utf8Form::Truncated && !all) return;
    char32_t cp = step.form == Utf8Form::Valid ? step.cp : static_cast<unsigned char>(pending[0]);
    PushBytes(PcKeyBytes(false, cp));
    pending.erase(0, step.length);
  }
}

// The same for a terminal that speaks the locale's own character set
// (ISO-8859-15, ...): the locale reads its bytes; a byte that starts no
// character of the set is dropped.
void DeliverLocaleCharacters(std::string& pending, bool all) {
  while (!pending.empty()) {
    wchar_t wc = 0;
    std::mbstate_t shift = {};
    std::size_t length = std::mbrtowc(&wc, pending.data(), pending.size(), &shift);
    if (length == static_cast<std::size_t>(-2) && !all) return;
    if (length == 0 || length > pending.size()) {
      pending.erase(0, 1);
      continue;
    }
    PushBytes(PcKeyBytes(false, static_cast<uint32_t>(wc)));
    pending.erase(0, length);
  }
}

void Deliver(std::string& pending, bool all) {
  if (TerminalSpeaksUtf8()) {
    DeliverUtf8(pending, all);
  } else {
    DeliverLocaleCharacters(pending, all);
  }
}

}  // namespace

std::string PcKeyBytes(bool isKeyCode, uint32_t value) {
  if (isKeyCode) {
    std::string fixed = FixedKeyBytes(static_cast<int>(value));
    if (!fixed.empty()) return fixed;
    auto it = keyState.runTimeCodes.find(static_cast<int>(value));
    return it == keyState.runTimeCodes.end() ? std::string() : it->second;
  }
  if (value == 0x7F || value == '\b') return "\b";
  // NUL would read as the first half of an extended key.
  if (value == 0) return {};
  if (value < 0x80) return std::string(1, static_cast<char>(value));
  int code = UnicodeToCp437(static_cast<char32_t>(value));
  // The glyphs of the control codes are screen pictures, not keys.
  if (code < 0x80) return {};
  return std::string(1, static_cast<char>(code));
}

void SetUpTerminalKeys() {
  keyState = {};
  // Raw: ^C, ^S, ^Q and ^Z are keys; no CR-to-LF translation, so Enter is 13.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  std::size_t count = 0;
  const NamedKey* named = NamedKeys(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* s = tigetstr(named[i].capability);
    if (s == nullptr || s == reinterpret_cast<char*>(-1) || *s == '\0') continue;
    BindSequence(s, named[i].bytes);
  }
  for (const KnownSequence& k : BuildKnownSequences()) BindSequence(k.sequence, k.bytes);
  for (const KnownSequence& k : KeypadSequences()) BindSequenceOver(k.sequence, k.bytes);
}

TerminalInput ReadTerminalKeys(int timeoutMs) {
  TerminalInput found;
  // Bytes of a UTF-8 character that has begun and not yet ended.
  std::string pending;
  int r = NextInput(timeoutMs);
  for (;;) {
    if (r == ERR) {
      if (pending.empty()) break;
      // The rest of a character may still be on its way, as the rest of an
      // Esc sequence may.
      r = NextInput(kEscDelayMs);
      if (r == ERR) Deliver(pending, true);
      continue;
    }
    ++found.inputs;
    if (r < KEY_MIN && r != 27) {
      pending += static_cast<char>(r);
      Deliver(pending, false);
      r = NextInput();
      continue;
    }
    Deliver(pending, true);
    if (r == KEY_RESIZE) {
      found.resized = true;
    } else if (r == 27) {
      r = AfterEscape();
      continue;
    } else {
      PushBytes(PcKeyBytes(true, static_cast<uint32_t>(r)));
    }
    r = NextInput();
  }
  return found;
}

}  // namespace platform
