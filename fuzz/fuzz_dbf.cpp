// A data file of arbitrary bytes: opened with USE, walked from GoTop to the
// end and back with every record unpacked into the typed buffer. Any error
// the layer reports is an ordinary outcome; a crash, a sanitizer report, a
// leak or a walk that does not end is a finding.
#include <cstdlib>

#include "dbf/dbf.h"
#include "fuzz_support.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchFile("FUZZ.DBF");
  fuzz::WriteFile(path, data, size);
  // The last byte chooses the reading paths (mapping or positioned reads),
  // whether deleted records are passed over, and whether USE has only a
  // little memory to take (bit 2; bits 3-7 say how much).
  const uint8_t flags = size > 0 ? data[size - 1] : 0;
  fuzz::Run([&] {
    dbf::state.UseMapping = (flags & 1) != 0;
    dbf::state.DeletedHidden = (flags & 2) != 0;
    dbf::Select(1);
    if (flags & 4) {
      platform::SetMemoryLimit(platform::kDefaultMemoryLimit - platform::MaxAvail() +
                               std::size_t(flags >> 3) * 64);
    }
    dbf::USE(path, nullptr, 0);
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    if (runtime::state.errors.ErrorCode != 0) return;
    const int32_t count = dbf::RecCount();
    fuzz::TouchRecord();
    dbf::LUpdate();
    dbf::GoTop();
    // Each step passes at least one record, so a walk longer than the file is
    // a navigation fault.
    int64_t steps = 0;
    while (runtime::state.errors.ErrorCode == 0 && !dbf::dEOF()) {
      fuzz::TouchRecord();
      dbf::SKIP(1);
      if (++steps > int64_t(count) + 1) std::abort();
    }
    fuzz::TouchRecord();
    for (int back = 0; back < 3 && count > 0; ++back) {
      dbf::SKIP(-1);
      fuzz::TouchRecord();
    }
    dbf::SKIP(0);
    dbf::GO(count);
    dbf::ClearRecord();
    fuzz::TouchRecord();
  });
  dbf::state.UseMapping = true;
  dbf::state.DeletedHidden = false;
  return 0;
}
