// A scan over all records of a file in record order, split into ranges that
// worker threads take one after the other, while the calling thread runs the
// screen: it opens the progress window and then follows the scan's position.
#pragma once

#include <cstdint>
#include <functional>

#include "app/search_passes.h"

namespace app {

// How the scans divide their work (in the application's state).
struct ScanSettings {
  int threads = 0;                   // workers; 0: one per processor, at most 8
  int32_t recordsPerThread = 65536;  // fewer records per worker: fewer workers
  int32_t recordsPerRange = 16384;   // the unit a worker takes and reports
};

// The number of workers for count records (at least 1).
int ScanWorkers(int32_t count);

// Calls range(worker, first, end) for consecutive ranges of the records
// 0..count-1, from `workers` threads; worker w only ever sees its own share,
// in ascending order. Meanwhile the calling thread runs progress.started and
// then progress.advanced with the records done, until all are done. An
// exception from a hook stops the workers, waits for them and is passed on.
void ScanInRanges(int32_t count, int workers,
                  const std::function<void(int worker, int32_t first, int32_t end)>& range,
                  const PassProgress& progress);

}  // namespace app
