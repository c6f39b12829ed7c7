// The keyboard as a PC BIOS buffer: each key is a character byte, or 0 followed
// by its scan code. The backend fills the queue; the test console takes its
// keys from a script.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Thrown by the test console when a test's key script is exhausted.
struct KeyScriptEmpty : std::runtime_error {
  KeyScriptEmpty() : std::runtime_error("key script is empty") {}
};

bool KeyPressed();       // looks without consuming; never busy-waits
uint8_t PeekScanCode();  // scan code of the waiting key (0 for plain characters)
uint8_t ReadKeyByte();   // waits for a key; an extended key yields 0 then its scan code
void FlushKeys();

// The backends push decoded keys here.
void PushKeyChar(uint8_t ch);
void PushKeyExtended(uint8_t scan);
bool KeyQueueEmpty();

// Test console: appends keys to the script. Plain bytes are characters;
// ExtKey(scan) gives the two bytes of an extended key.
void TypeKeys(std::string_view bytes);
std::string ExtKey(uint8_t scan);
// Test console: a source of keys that arrive one at a time, as a person types
// them. When the queue is empty, the feeder is asked for more (it pushes them
// with TypeKeys) each time the program waits for a key, and after every
// kFeedAfterIdlePolls looks that found none; so a prompt that throws away
// what was typed ahead sees only the key of the moment. It returns false when
// it has no more: the read then fails as on an empty script. nullptr: none.
inline constexpr int kFeedAfterIdlePolls = 20;
void SetKeyFeeder(bool (*feeder)());

// Scan codes of the keys the program handles.
namespace scan {
inline constexpr uint8_t ShiftTab = 0x0F, F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F,
                         F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44, Home = 0x47,
                         Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F, Down = 0x50,
                         PgDn = 0x51, Ins = 0x52, Del = 0x53, CtrlLeft = 0x73, CtrlRight = 0x74,
                         CtrlEnd = 0x75, CtrlHome = 0x77;
}

}  // namespace platform
