#include "platform/system.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/console.h"
#include "platform/platform.h"

namespace platform {

int64_t MonotonicMs() {
  return Console().now();
}

uint32_t Ticks() {
  // 18.2 ticks per second: 182 ticks per 10,000 ms.
  return static_cast<uint32_t>(MonotonicMs() * 182 / 10000);
}

void DelayMs(int ms) {
  if (ms > 0) Console().delay(ms);
}

void Beep() {
  Console().bell();
}

namespace {
Date HostToday() {
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void HostEnd(int code) {
  std::fflush(nullptr);
  std::_Exit(ExitStatus(code));
}

void Nothing() {}
}  // namespace

const SystemBackend kHostSystem = {"host", Nothing, HostToday, HostEnd};

Date Today() {
  return state.system->today();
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
  state.memoryLimit = bytes;
}
std::size_t MaxAvail() {
  return state.memoryUsed >= state.memoryLimit ? 0 : state.memoryLimit - state.memoryUsed;
}
std::size_t MemAvail() {
  return MaxAvail();
}

void* GetMem(std::size_t bytes) {
  if (bytes > MaxAvail()) return nullptr;
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) return nullptr;
  state.memoryUsed += bytes;
  return block;
}

void FreeMem(void* block, std::size_t bytes) {
  if (!block) return;
  std::free(block);
  state.memoryUsed = bytes > state.memoryUsed ? 0 : state.memoryUsed - bytes;
}

void AddExitHandler(ExitHandler handler) {
  state.exitHandlers.push_back(handler);
}
void ClearExitHandlers() {
  state.exitHandlers.clear();
}

int ExitStatus(int code) {
  // The system keeps the low 8 bits; a failure must never end as success.
  int status = code & 0xFF;
  return code != 0 && status == 0 ? 255 : status;
}

void Halt(int code) {
  if (!state.halting) {
    // A handler that halts again must not run the chain a second time.
    state.halting = true;
    while (!state.exitHandlers.empty()) {
      ExitHandler h = state.exitHandlers.back();
      state.exitHandlers.pop_back();
      h();
    }
    StopConsole();
    state.halting = false;
  }
  state.system->end(code);
  std::abort();  // an end that returns is a fault of its backend
}

}  // namespace platform
