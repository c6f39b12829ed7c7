// Clock, tone, date, memory, exit chain: the small machine services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// --- Clock: 18.2 ticks per second from the console backend's monotonic clock.
int64_t MonotonicMs();
uint32_t Ticks();
void DelayMs(int ms);  // a wait: keys typed meanwhile are kept
void Beep();           // the terminal bell

// --- Date: the system backend's date (the local system date).
struct Date {
  int year, month, day;
};
Date Today();

// --- Country code from the locale (LC_ALL, LC_CTYPE, LANG territory).
int LocaleCountryCode();

// --- Memory: the free-memory questions answer from a limit that tests lower.
inline constexpr std::size_t kDefaultMemoryLimit = std::size_t(256) << 20;
void SetMemoryLimit(std::size_t bytes);
std::size_t MaxAvail();  // largest free block
std::size_t MemAvail();  // total free
// Obtain and free blocks through the limit; nullptr when it is exhausted.
void* GetMem(std::size_t bytes);
void FreeMem(void* block, std::size_t bytes);

// --- Exit chain. Each layer registers its handler at its start; Halt runs
// them in reverse order, restores the terminal last and ends the process with
// the code's low 8 bits.
using ExitHandler = void (*)();
void AddExitHandler(ExitHandler handler);
void ClearExitHandlers();
[[noreturn]] void Halt(int code);
// The process exit status of a halt code: its low 8 bits, except that a
// non-zero code whose low byte is 0 (1280, say) ends with 255, not success.
int ExitStatus(int code);

// The system backend: the services of the machine that a test replaces, in
// a plain table like the console's. The program runs on the host's.
struct SystemBackend {
  const char* name;
  void (*start)();
  Date (*today)();
  // Ends the process once Halt has run the exit chain; must not return.
  void (*end)(int code);
};
extern const SystemBackend kHostSystem;

}  // namespace platform
