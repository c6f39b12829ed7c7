// The test backends of files and system services: writes can be made to
// fail as on a full disk, the date can be fixed, and a halt throws instead
// of ending the process. Only tests, fuzz targets and benchmarks link this;
// the program runs on the system's files and the host's services.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "platform/system.h"

namespace platform {

extern const FileBackend kTestFiles;
extern const SystemBackend kTestSystem;

// After `bytes` more bytes have been written, every write fails with `code`
// (101: disk full), and so does a sync once nothing more may be written.
// Negative bytes: no fault. Each start of the platform layer clears it.
void InjectWriteFault(int64_t bytes, int code = 101);

// Today answers this date; nullptr: the real date again, as after a start.
void SetTestDate(const Date* date);

// Halt runs the exit chain and then throws this instead of ending the process.
struct ProgramHalted {
  int code;
};

}  // namespace platform
