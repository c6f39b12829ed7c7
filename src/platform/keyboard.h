// The keyboard as a PC BIOS buffer: each key is a character byte, or 0 followed
// by its scan code. The console backend fills the queue.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

bool KeyPressed();       // looks without consuming; never busy-waits
uint8_t PeekScanCode();  // scan code of the waiting key (0 for plain characters)
uint8_t ReadKeyByte();   // waits for a key; an extended key yields 0 then its scan code
void FlushKeys();
// The two key bytes of an extended key.
std::string ExtKey(uint8_t scan);

// The backends push decoded keys here.
void PushKeyChar(uint8_t ch);
void PushKeyExtended(uint8_t scan);
bool KeyQueueEmpty();

// Scan codes of the keys the program handles.
namespace scan {
inline constexpr uint8_t ShiftTab = 0x0F, F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F,
                         F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44, Home = 0x47,
                         Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F, Down = 0x50,
                         PgDn = 0x51, Ins = 0x52, Del = 0x53, CtrlLeft = 0x73, CtrlRight = 0x74,
                         CtrlEnd = 0x75, CtrlHome = 0x77;
}

}  // namespace platform
