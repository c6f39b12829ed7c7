// Terminal input to PC keys: the sequences of xterm-like terminals, the Linux
// console and tmux/screen become a character or 0 followed by a scan code.
// ncurses recognises the sequences (terminfo plus a small table of ours);
// this module turns its key codes and wide characters into PC key bytes.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Prepares the current ncurses screen for reading keys: raw input, keypad mode, a short
// Esc delay, and the sequences its terminfo entry does not name.
void SetUpTerminalKeys();

// The PC key bytes for an ncurses key code when
// isKeyCode, otherwise for a character (a code point). Empty for keys without
// a PC form.
std::string PcKeyBytes(bool isKeyCode, uint32_t value);

// What one read of the terminal found.
struct TerminalInput {
  int inputs = 0;        // keys and characters read, with those that have no PC form
  bool resized = false;  // the terminal reported a new size
};

// Reads what the terminal has sent, waiting at most timeoutMs for the first
// input (0: only what is there, -1: until input), and pushes the decoded keys
// into the key queue.
TerminalInput ReadTerminalKeys(int timeoutMs);

}  // namespace platform
