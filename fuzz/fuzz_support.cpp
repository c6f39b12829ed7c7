#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "dbf/dbf.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"
#include "support/layers.h"

namespace fuzz {

namespace {

std::string scratch;

void RemoveScratch() {
  std::error_code ignored;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

void StartLayers() {
  test_support::StartLayers({test_support::Layer::Dbf, test_support::Layer::Index});
  runtime::state.errors.HaltOnError = false;
}

void CatchHalt(void (*fn)(void*), void* context) {
  static bool started = false;
  if (!started) {
    StartLayers();
    started = true;
  }
  try {
    fn(context);
    // Nothing of one input may stay open for the next.
    dbf::CloseDatabases();
  } catch (const platform::ProgramHalted&) {
    // The exit chain has closed every file; the next input starts afresh.
    StartLayers();
  }
  runtime::state.errors.ErrorCode = 0;
}

std::string ScratchFile(const std::string& name) {
  if (scratch.empty()) {
    // A run that ends in a crash leaves its directory behind: fuzz/run puts
    // it under its own work directory, which each run starts afresh.
    const char* base = std::getenv("VORELIS_FUZZ_SCRATCH");
    if (!base || !*base) base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/vorelis-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    scratch = pattern;
    std::atexit(RemoveScratch);
    // The layers upper-case index names before they expand them, so the
    // files are named relative to the scratch directory as the current one.
    if (::chdir(scratch.c_str()) != 0) {
      std::perror(scratch.c_str());
      std::abort();
    }
  }
  return name;
}

void WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::abort();
  }
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) {
      std::perror(path.c_str());
      std::abort();
    }
    done += std::size_t(n);
  }
  ::close(fd);
}

uint32_t TouchRecord() {
  dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (!area || !area->RecordBuffer) return 0;
  // Every slot's bytes, through the field list; the sum keeps the reads.
  const uint8_t* p = area->RecordBuffer;
  uint32_t sum = *p++;
  for (int i = 0; i < area->FieldCount; ++i) {
    const dbf::FieldDescriptor& f = area->Fields[i];
    std::size_t size = 0;
    switch (f.Type) {
      case 'C':
        size = std::size_t(f.Length) + 1;
        break;
      case 'D':
        size = std::size_t(f.Length) + 3;
        break;
      case 'N':
      case 'F':
        size = f.DecimalCount > 0 ? 6 : 4;
        break;
      case 'M':
        size = 4;
        break;
      case 'L':
        size = 1;
        break;
    }
    for (std::size_t b = 0; b < size; ++b) sum += p[b];
    if ((f.Type == 'N' || f.Type == 'F') && f.DecimalCount > 0) {
      sum += uint32_t(dbf::LoadReal6(p) != 0.0);
    }
    p += size;
  }
  if (std::size_t(p - area->RecordBuffer) != area->BufferSize) std::abort();
  for (uint16_t b = 0; b < area->RecordLength; ++b) sum += area->RawRecord[b];
  return sum;
}

std::string FirstFieldKey() {
  dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (!area || area->FieldCount == 0 || area->Fields[0].Type != 'C') return {};
  const uint8_t* slot = area->RecordBuffer + 1;
  return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

}  // namespace fuzz
