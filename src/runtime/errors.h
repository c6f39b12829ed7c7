// The shared error state, the message table and the halt screen.
#pragma once

#include <cstdint>
#include <string>

namespace runtime {

struct ErrorState {
  uint16_t ErrorCode = 0;
  std::string ErrorText;  // CP437, at most 255 characters
  bool HaltOnError = true;
  void (*ErrorProc)() = nullptr;
  bool WaitOnHalt = false;
};

// Records code and text; ends the program through ErrorHalt when HaltOnError.
void RaiseError(uint16_t code, std::string text);
// Shows the halt screen for the recorded error and ends the program.
void ErrorHalt();
// The fixed message of a code ("Unbekannter Fehler" when it has none).
std::string ErrorMessage(uint16_t code);

// HaltOnError off for as long as it lives; then back as it was.
struct HaltSuspended {
  HaltSuspended();
  ~HaltSuspended();
  HaltSuspended(const HaltSuspended&) = delete;
  HaltSuspended& operator=(const HaltSuspended&) = delete;
  bool saved;
};
// The ErrorCode recorded last.
uint16_t LastErrorCode();

// Runs fn with HaltOnError off and restores it; returns the ErrorCode left.
template <typename Fn>
uint16_t WithoutHalt(Fn&& fn) {
  {
    HaltSuspended off;
    fn();
  }
  return LastErrorCode();
}

}  // namespace runtime
