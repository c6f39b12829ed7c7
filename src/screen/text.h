// The toolkit's small services that do not draw: key codes, waiting for a key,
// blank and character strings, trimming, case with the umlauts of code page
// 437, decimal text for numbers and back, the language settings (they live in
// runtime::state.lang), the warning tone and the file query. Texts are CP437 and
// results are cut at 255 characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "runtime/runtime.h"

namespace screen {

inline constexpr std::size_t kMaxText = 255;
// The text cut to kMaxText characters.
std::string CutToMaxText(std::string s);

// Key codes. A key without a character reads as 0 followed by its scan code
// (the scan codes are platform::scan, also reachable as screen::scan).
namespace scan = platform::scan;
namespace key {
inline constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
// Ctrl letters read as 1-26: Ctrl('Q') == 17.
constexpr uint8_t Ctrl(char letter) {
  return static_cast<uint8_t>((letter >= 'a' ? letter - 'a' : letter - 'A') + 1);
}
// First scan codes of F1 with Shift, Ctrl and Alt (F1-F10 follow in order).
inline constexpr uint8_t ShiftF1 = 0x54, CtrlF1 = 0x5E, AltF1 = 0x68;
}  // namespace key

// HelpContext while WaitKey waits.
inline constexpr uint8_t kWaitKeyContext = 10;

// Writes prompt (if any) at the console cursor, waits for one key and
// discards every further key already typed.
void WaitKey(std::string_view prompt = {});

// --- Strings.
std::string Spaces(int n);
std::string Replicate(char ch, int n);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperStr(std::string_view s);  // "ß" becomes "SS" with language 5
std::string LowerStr(std::string_view s);
char UpCaseChar(char ch);
char LowCaseChar(char ch);
uint8_t CountChar(char ch, std::string_view s);
uint8_t NthCharPos(int n, char ch, std::string_view s);  // 1-based, 0 if fewer

// --- Numbers.
std::string IntToStr(int32_t value, int width);
std::string RealToStr(double value, int width, int decimals);
int16_t StrToInt(std::string_view s);
double StrToReal(std::string_view s);
int32_t StrToLong(std::string_view s);

// --- Language settings (runtime::state.lang).
void SetLanguage(int code);
void SetDateFormat(int code);
void SetCenturyOff();

// --- Warning tone (settings in screen::state).
void SetBell(uint16_t frequency, uint16_t count, uint16_t duration);
void Bell();

// --- Files.
bool FileExists(std::string_view name);
// The printer of a parallel port (1-4; any other number counts as 1) is ready
// to print. Only the first port has a printer: the installation's printer.
bool PrinterReady(int port);

}  // namespace screen
