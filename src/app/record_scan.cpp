#include "app/record_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "app/appstate.h"

namespace app {

namespace {

// How often the calling thread shows the position while it waits: the
// frame rate of the terminal.
constexpr std::chrono::milliseconds kProgressInterval{20};

struct Shared {
  std::atomic<int64_t> done{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  int running = 0;
  std::exception_ptr failure;
};

}  // namespace

int ScanWorkers(int32_t count) {
  int most = state.scanSettings.threads;
  if (most <= 0) most = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  int32_t per = std::max<int32_t>(state.scanSettings.recordsPerThread, 1);
  int32_t wanted = count / per + (count % per != 0);
  return std::clamp<int32_t>(wanted, 1, most);
}

void ScanInRanges(int32_t count, int workers,
                  const std::function<void(int worker, int32_t first, int32_t end)>& range,
                  const PassProgress& progress) {
  Shared shared;
  const int32_t unit = std::max<int32_t>(state.scanSettings.recordsPerRange, 1);
  auto work = [&](int w) {
    // Worker w takes the w-th share of the records, in ranges of `unit`.
    int32_t first = static_cast<int32_t>(int64_t(count) * w / workers);
    int32_t end = static_cast<int32_t>(int64_t(count) * (w + 1) / workers);
    try {
      for (int32_t at = first; at < end && !shared.stop.load(std::memory_order_relaxed);) {
        int32_t stop = std::min(end, at + std::min(unit, end - at));
        range(w, at, stop);
        shared.done.fetch_add(stop - at, std::memory_order_relaxed);
        at = stop;
      }
    } catch (...) {
      std::lock_guard lock(shared.mutex);
      if (!shared.failure) shared.failure = std::current_exception();
      shared.stop = true;
    }
    std::lock_guard lock(shared.mutex);
    --shared.running;
    shared.finished.notify_all();
  };
  std::vector<std::jthread> threads;
  shared.running = workers;
  threads.reserve(static_cast<std::size_t>(workers));
  for (int w = 0; w < workers; ++w) threads.emplace_back(work, w);
  try {
    if (progress.started) progress.started();
    std::unique_lock lock(shared.mutex);
    while (shared.running > 0) {
      shared.finished.wait_for(lock, kProgressInterval, [&] { return shared.running == 0; });
      if (progress.advanced && shared.running > 0) {
        lock.unlock();
        progress.advanced(shared.done.load(std::memory_order_relaxed), count);
        lock.lock();
      }
    }
  } catch (...) {
    shared.stop = true;
    threads.clear();  // joins
    throw;
  }
  threads.clear();
  if (shared.failure) std::rethrow_exception(shared.failure);
  if (progress.advanced) progress.advanced(count, count);
}

}  // namespace app
