// A small program on the real terminal backend for the end-to-end tests: it
// shows known cells, echoes decoded keys, halts with an error, crashes or
// waits for a signal, so that a test in tmux can look at the terminal.
//
//   terminal-probe keys              echo each key's PC bytes; x ends (status 0)
//   terminal-probe cells             colours, blink, cursor; any key ends
//   terminal-probe delay MS          a change just after a frame, then a delay of MS
//   terminal-probe halt CODE TEXT    the halt screen for CODE with TEXT
//   terminal-probe wait MARKFILE     wait for keys; the exit chain writes MARKFILE
//   terminal-probe busy              compute without looking at keys or screen
//   terminal-probe fault             a fatal signal while the screen is up
//   terminal-probe answer MARKFILE   after a quiet time, answer a key and compute
//   terminal-probe idle              a form's wait for a key, its looks counted
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/keys.h"
#include "runtime/runtime.h"

namespace {

std::string markFile;

void Put(int column, int row, const std::string& text, uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && column + i <= 80; ++i) {
    uint8_t* cell = platform::VideoMemory() + ((row - 1) * 80 + column - 1 + i) * 2;
    cell[0] = static_cast<uint8_t>(text[i]);
    cell[1] = attr;
  }
}

void Clear(uint8_t attr) {
  for (int i = 0; i < platform::kColumns * platform::kScreenRows; ++i) {
    platform::VideoMemory()[i * 2] = ' ';
    platform::VideoMemory()[i * 2 + 1] = attr;
  }
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

void WriteMark() {
  if (FILE* f = std::fopen(markFile.c_str(), "w")) {
    std::fputs("exit chain ran\n", f);
    std::fclose(f);
  }
}

void Ready(const std::string& what) {
  Put(1, 1, "probe " + what + " ready", 0x07);
  platform::PresentScreen();
}

[[noreturn]] void EchoKeys() {
  Clear(0x07);
  Ready("keys");
  int count = 0;
  for (;;) {
    std::string key(1, static_cast<char>(platform::ReadKeyByte()));
    if (key[0] == 0) key += static_cast<char>(platform::ReadKeyByte());
    ++count;
    Put(1, 3, std::string(80, ' '), 0x07);
    Put(1, 3, "key " + std::to_string(count) + ": " + Hex(key), 0x07);
    if (key == "x") platform::Halt(0);
  }
}

[[noreturn]] void ShowCells() {
  Clear(0x07);
  Put(1, 2, cp437("Gelb auf Blau äöü"), 0x1E);
  Put(1, 3, cp437(" F1 "), 0x20);
  Put(1, 4, cp437("blinkt"), 0x8F);
  Put(1, 5, cp437("┌─┐│└┘►▼"), 0x07);
  Put(1, 8, cp437("Eingabe"), 0x4E);  // the colours of the field being edited
  Put(1, 25, cp437("unten rechts"), 0x07);
  Put(80, 25, "#", 0x07);
  platform::SetHardwareCursor(9, 6);  // column 10, row 7
  platform::SetCursorShapeWord(0x0607);
  Ready("cells");
  platform::ReadKeyByte();
  // The second screen hides the cursor; the next key ends the program.
  Put(1, 6, "cursor off", 0x07);
  platform::SetCursorShapeWord(platform::kCursorHidden);
  platform::PresentScreen();
  platform::ReadKeyByte();
  platform::Halt(0);
}

// The second line is written right after a frame was shown, so the frame
// limit holds it back; it must still show during the delay that follows.
[[noreturn]] void DelayAfterFrame(int ms) {
  Clear(0x07);
  Ready("delay");
  Put(1, 2, "during the delay", 0x07);
  platform::DelayMs(ms);
  Put(1, 3, "after the delay", 0x07);
  platform::ReadKeyByte();
  platform::Halt(0);
}

// After a quiet time (MARKFILE is written once it has passed), the answer
// to a key is drawn and shown once; then the probe computes without looking
// at keys or screen, so the answer reaches the terminal only if that one
// presentation sent it.
[[noreturn]] void AnswerThenCompute() {
  Clear(0x07);
  Ready("answer");
  platform::DelayMs(100);
  platform::FlushKeys();
  WriteMark();
  platform::ReadKeyByte();
  Put(1, 3, "answered", 0x07);
  platform::PresentScreen();
  volatile unsigned long spin = 0;
  for (;;) spin = spin + 1;
}

// A form's wait for a key (the key reader's idle procedure between looks):
// row 3 shows how often the keyboard was looked at and how many clock ticks
// have passed; x ends.
struct IdleCount {
  uint32_t startTick = 0;
  long looks = 0;
};
IdleCount idleCount;
void CountLook() {
  ++idleCount.looks;
  Put(1, 3, std::string(80, ' '), 0x07);
  Put(1, 3,
      "looks " + std::to_string(idleCount.looks) + " ticks " +
          std::to_string(platform::Ticks() - idleCount.startTick) + " end",
      0x07);
}

[[noreturn]] void CountIdleLooks() {
  Clear(0x07);
  Ready("idle");
  runtime::state.keys.IdleProc = CountLook;
  idleCount.startTick = platform::Ticks();
  while (runtime::GetKey() != 'x') {
  }
  platform::Halt(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  platform::Start(platform::kTerminalConsole);
  runtime::Start();
  if (mode == "keys") EchoKeys();
  if (mode == "cells") ShowCells();
  if (mode == "delay" && argc > 2) DelayAfterFrame(std::atoi(argv[2]));
  if (mode == "halt" && argc > 3) {
    Clear(0x07);
    Put(1, 10, "this line is not part of the halt screen", 0x07);
    platform::ConGotoXY(1, 12);
    Ready("halt");
    runtime::RaiseError(static_cast<uint16_t>(std::atoi(argv[2])), argv[3]);
  }
  if (mode == "wait" && argc > 2) {
    markFile = argv[2];
    platform::AddExitHandler(WriteMark);
    Ready("wait");
    for (;;) platform::ReadKeyByte();
  }
  if (mode == "answer" && argc > 2) {
    markFile = argv[2];
    AnswerThenCompute();
  }
  if (mode == "idle") CountIdleLooks();
  if (mode == "busy") {
    Ready("busy");
    volatile unsigned long spin = 0;
    for (;;) spin = spin + 1;
  }
  if (mode == "fault") {
    Ready("fault");
    raise(SIGSEGV);
  }
  platform::StopConsole();
  std::fprintf(stderr, "terminal-probe: unknown mode\n");
  return 2;
}
