#include "platform/system.h"

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/console.h"

namespace platform {

namespace {
struct SystemState {
  int64_t testClockMs = 0;
  bool haveTestDate = false;
  Date testDate = {};
  std::size_t memoryLimit = kDefaultMemoryLimit;
  std::size_t memoryUsed = 0;
  std::vector<ExitHandler> exitHandlers;
  bool haltThrows = false;
  bool halting = false;
};
SystemState sys;
}  // namespace

int64_t MonotonicMs() {
  if (TestConsoleActive()) return sys.testClockMs;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t Ticks() {
  // 18.2 ticks per second: 182 ticks per 10,000 ms.
  return static_cast<uint32_t>(MonotonicMs() * 182 / 10000);
}

void DelayMs(int ms) {
  if (ms <= 0) return;
  if (TestConsoleActive()) {
    sys.testClockMs += ms;
    return;
  }
  Console().present();
  // The delay is a wait for terminal input: a frame that the frame limit held
  // back still shows during the delay, and keys typed meanwhile are kept.
  int64_t end = MonotonicMs() + ms;
  for (int64_t left = ms; left > 0; left = end - MonotonicMs()) {
    Console().pollKeys(static_cast<int>(left));
  }
}

void AdvanceTestClockMs(int64_t ms) {
  sys.testClockMs += ms;
}

void Beep() {
  Console().bell();
}

Date Today() {
  if (sys.haveTestDate) return sys.testDate;
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void SetTestDate(const Date* date) {
  sys.haveTestDate = date != nullptr;
  if (date) sys.testDate = *date;
}

int LocaleCountryCode() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  const char* locale = nullptr;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  if (!locale) return 0;
  // language_TERRITORY[.codeset][@modifier]
  const char* us = std::strchr(locale, '_');
  if (!us) return 0;
  std::string territory(us + 1, std::strcspn(us + 1, ".@"));
  struct Entry {
    const char* territory;
    int code;
  };
  static const Entry table[] = {{"DE", 49}, {"GB", 44}, {"FR", 33},
                                {"IT", 39}, {"ES", 34}, {"US", 1}};
  for (const Entry& e : table) {
    if (territory == e.territory) return e.code;
  }
  return 0;
}

void SetMemoryLimit(std::size_t bytes) {
  sys.memoryLimit = bytes;
}
std::size_t MaxAvail() {
  return sys.memoryUsed >= sys.memoryLimit ? 0 : sys.memoryLimit - sys.memoryUsed;
}
std::size_t MemAvail() {
  return MaxAvail();
}

void* GetMem(std::size_t bytes) {
  if (bytes > MaxAvail()) return nullptr;
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) return nullptr;
  sys.memoryUsed += bytes;
  return block;
}

void FreeMem(void* block, std::size_t bytes) {
  if (!block) return;
  std::free(block);
  sys.memoryUsed = bytes > sys.memoryUsed ? 0 : sys.memoryUsed - bytes;
}

void AddExitHandler(ExitHandler handler) {
  sys.exitHandlers.push_back(handler);
}
void ClearExitHandlers() {
  sys.exitHandlers.clear();
}
void SetHaltThrows(bool on) {
  sys.haltThrows = on;
}

int ExitStatus(int code) {
  // The system keeps the low 8 bits; a failure must never end as success.
  int status = code & 0xFF;
  return code != 0 && status == 0 ? 255 : status;
}

void Halt(int code) {
  if (!sys.halting) {
    // A handler that halts again must not run the chain a second time.
    sys.halting = true;
    while (!sys.exitHandlers.empty()) {
      ExitHandler h = sys.exitHandlers.back();
      sys.exitHandlers.pop_back();
      h();
    }
    StopConsole();
    sys.halting = false;
  }
  if (sys.haltThrows) throw ProgramHalted{code};
  std::fflush(nullptr);
  std::_Exit(ExitStatus(code));
}

}  // namespace platform
