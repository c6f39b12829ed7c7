// The build's quicksort over entries that are all in memory, one after the
// other: the same partition steps as the paged sort, so the same permutation,
// also among equal sort keys. Ranges that a step leaves apart never touch
// each other again, so large ones are handed to other threads; every range
// still goes through exactly the comparisons and swaps it would have gone
// through on one thread. The busy indicator stays with the calling thread,
// which steps it once for every partition step the threads report.
#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "index/internal.h"

namespace idx {

namespace {

// The shorter part is sorted first, so the pending ranges of one thread
// never exceed log2 of the entry count.
constexpr int kSortStack = 64;
// Ranges at least this long are offered to the other threads.
constexpr int64_t kShareAt = 16384;
// Steps reported to the calling thread in batches of this many.
constexpr uint64_t kStepBatch = 256;

struct Range {
  int64_t lo, hi;
};

// What the threads of one sort share.
struct Shared {
  std::mutex lock;
  std::condition_variable work;  // a range was offered, or all are done
  std::condition_variable done;  // steps were reported, or all are done
  std::vector<Range> ranges;
  int busy = 0;
  bool finished = false;
  std::atomic<uint64_t> ownSteps{0};
  std::atomic<uint64_t>* steps = &ownSteps;
};

struct Entries {
  uint8_t* base;
  std::size_t size;  // bytes of an entry
  std::size_t keyBytes;
};

// Byte-wise unsigned comparison of n bytes, eight at a time as big-endian
// numbers; the last eight may overlap the ones before (equal there).
inline int CompareBytes(const uint8_t* a, const uint8_t* b, std::size_t n) {
  auto load = [](const uint8_t* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    return x;
  };
  if (n >= 8) {
    std::size_t at = 0;
    for (; at + 8 <= n; at += 8) {
      uint64_t x = load(a + at), y = load(b + at);
      if (x != y) return x < y ? -1 : 1;
    }
    if (at < n) {
      uint64_t x = load(a + n - 8), y = load(b + n - 8);
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// Hands a range to the other threads; false when there is no memory to
// note it, and the caller sorts it itself.
bool Offer(Shared& shared, Range r) {
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    try {
      shared.ranges.push_back(r);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  shared.work.notify_one();
  return true;
}

void Report(Shared* shared, uint64_t& steps, void (*step)()) {
  if (!shared) {
    for (; steps > 0; --steps) step();
    return;
  }
  shared->steps->fetch_add(steps, std::memory_order_relaxed);
  steps = 0;
  shared->done.notify_one();
}

// The partition steps of the paged sort on entries lo..hi and on every range
// they leave behind (those of kShareAt entries and more go to `shared` when
// there is one).
void SortRange(const Entries& e, Range start, Shared* shared, void (*step)()) {
  uint8_t pivot[kMaxKeyLength + 8], spare[kMaxKeyLength + 8];
  const std::size_t size = e.size, keyBytes = e.keyBytes;
  auto at = [&](int64_t i) { return e.base + std::size_t(i) * size; };
  Range stack[kSortStack];
  int top = 0;
  stack[top++] = start;
  uint64_t steps = 0;
  do {
    Range r = stack[--top];
    int64_t lo = r.lo, hi = r.hi;
    while (lo < hi) {
      int64_t i = lo, j = hi;
      std::memcpy(pivot, at((lo + hi) / 2), size);
      if (++steps == kStepBatch) Report(shared, steps, step);
      const uint8_t* p = pivot + 5;
      do {
        while (CompareBytes(at(i) + 5, p, keyBytes) < 0) ++i;
        while (CompareBytes(p, at(j) + 5, keyBytes) < 0) --j;
        if (i <= j) {
          if (i != j) {
            std::memcpy(spare, at(i), size);
            std::memcpy(at(i), at(j), size);
            std::memcpy(at(j), spare, size);
          }
          ++i;
          --j;
        }
      } while (i <= j);
      Range deferred;
      if (j - lo < hi - i) {
        deferred = Range{i, hi};
        hi = j;
      } else {
        deferred = Range{lo, j};
        lo = i;
      }
      if (deferred.lo < deferred.hi) {
        // The longer part waits on the stack, as without threads: its
        // depth stays below log2 of the count.
        if (!shared || deferred.hi - deferred.lo < kShareAt || !Offer(*shared, deferred)) {
          stack[top++] = deferred;
        }
      }
    }
  } while (top > 0);
  Report(shared, steps, step);
}

void Worker(const Entries& e, Shared& shared) {
  for (;;) {
    Range r;
    {
      std::unique_lock<std::mutex> hold(shared.lock);
      shared.work.wait(hold, [&] { return !shared.ranges.empty() || shared.busy == 0; });
      if (shared.ranges.empty()) return;
      r = shared.ranges.back();
      shared.ranges.pop_back();
      ++shared.busy;
    }
    SortRange(e, r, &shared, nullptr);
    bool last = false;
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      last = --shared.busy == 0 && shared.ranges.empty();
      if (last) shared.finished = true;
    }
    if (last) {
      shared.work.notify_all();
      shared.done.notify_all();
    }
  }
}

// Starts up to `threads` workers on the shared ranges; false when none could
// be started.
bool StartWorkers(const Entries& e, Shared& shared, int threads, std::vector<std::jthread>& pool) {
  try {
    for (int t = 0; t < threads; ++t) pool.emplace_back(Worker, std::cref(e), std::ref(shared));
  } catch (const std::exception&) {
    // No more threads (or no memory for one) to be had: those started do
    // all the work.
  }
  return !pool.empty();
}

}  // namespace

void SortEntries(uint8_t* base, int64_t count, int entrySize, int threads, void (*step)(),
                 std::vector<std::jthread>& helpers) {
  if (count < 2) return;
  const Entries e{base, std::size_t(entrySize), std::size_t(entrySize - 5)};
  if (threads > 1 && count >= 2 * kShareAt) {
    Shared shared;
    shared.ranges.push_back(Range{0, count - 1});
    // The workers do the whole sort (this thread only shows its steps), so
    // that they end without this thread, also when a step ends the build.
    const HelpersJoined joined{helpers};
    if (StartWorkers(e, shared, threads, helpers)) {
      uint64_t shown = 0;
      for (;;) {
        bool finished;
        {
          std::unique_lock<std::mutex> hold(shared.lock);
          shared.done.wait(hold, [&] {
            return shared.finished || shared.steps->load(std::memory_order_relaxed) != shown;
          });
          finished = shared.finished;
        }
        for (uint64_t now = shared.steps->load(); shown < now; ++shown) step();
        if (finished) break;
      }
      helpers.clear();  // joins them
      for (uint64_t now = shared.steps->load(); shown < now; ++shown) step();
      return;
    }
  }
  SortRange(e, Range{0, count - 1}, nullptr, step);
}

void SortEntries(uint8_t* base, int64_t count, int entrySize, int threads,
                 std::atomic<uint64_t>& steps) {
  if (count < 2) return;
  const Entries e{base, std::size_t(entrySize), std::size_t(entrySize - 5)};
  Shared shared;
  shared.steps = &steps;
  shared.ranges.push_back(Range{0, count - 1});
  std::vector<std::jthread> pool;  // joined as it goes
  if (threads > 1 && count >= 2 * kShareAt) StartWorkers(e, shared, threads - 1, pool);
  Worker(e, shared);
}

int SortThreads() {
  if (state.SortThreads > 0) return state.SortThreads;
  // A core is left to the thread that shows the progress.
  unsigned cores = std::thread::hardware_concurrency();
  return int(std::clamp(cores, 2u, 17u)) - 1;
}

bool BuildHelpers() {
  return state.SortThreads != 1;
}

}  // namespace idx
