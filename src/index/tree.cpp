// The tree of a build whose sorted entries are all in memory, written on
// several threads into a mapping of the index file. Every subtree's node
// numbers follow from its place in the preorder (see Subtree), so the top of
// the tree is written first and the subtrees below it are handed to the
// threads; each writes its nodes at their numbers and notes which node it
// visits at each place of the preorder. The calling thread meanwhile shows
// the visits in preorder, as far as the subtrees are done.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "index/internal.h"

namespace idx {

namespace {

// Subtrees of at most this many nodes (or a share of the whole) go to a thread.
constexpr int64_t kLeastTask = 4096;

struct Job {
  const uint8_t* entries;
  std::size_t entrySize;
  std::size_t K;
  std::size_t R;
  uint8_t* nodes;
  std::vector<int32_t> visits;  // place in the preorder -> node number
  std::vector<Subtree> tasks;   // in preorder
  std::unique_ptr<char[]> done;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  // A subtree could not be written for want of memory: the threads stop,
  // and the calling thread ends the build.
  bool outOfMemory = false;
};

// The key bytes at sorted position i (1-based).
struct KeyAt {
  const Job* job;
  const uint8_t* operator()(int64_t i) const {
    return job->entries + std::size_t(i - 1) * job->entrySize + 5;
  }
};

void WriteOne(Job& job, const Subtree& t) {
  const uint8_t* e = job.entries + std::size_t(t.m - 1) * job.entrySize;
  uint8_t* node = job.nodes + std::size_t(t.n) * job.R;
  std::memcpy(node + kNodeRecord, e, 4);  // the record number, as stored
  PutLong(node + kNodeNumber, t.n);
  PutLong(node + kNodeRight, RightNumber(t));
  PutLong(node + kNodeLeft, LeftNumber(t));
  PutLong(node + kNodeParent, t.parent);
  node[kNodeKeyLength] = uint8_t(job.K);
  if (job.K > 0) std::memcpy(node + kNodeKey, e + 5, job.K);
  job.visits[std::size_t(t.before)] = t.n;
}

// Writes the subtree t; with `top`, only down to the subtrees of at most
// `top` nodes, which are noted as tasks instead.
void WriteSubtree(Job& job, const Subtree& root, int64_t top) {
  const KeyAt key{&job};
  std::vector<Subtree> pending{root};
  while (!pending.empty()) {
    Subtree t = pending.back();
    pending.pop_back();
    if (top > 0 && t.hi - t.lo + 1 <= top) {
      job.tasks.push_back(t);
      continue;
    }
    WriteOne(job, t);
    if (t.m < t.hi) pending.push_back(RightOf(key, job.K, t));
    if (t.m > t.lo) pending.push_back(LeftOf(key, job.K, t));
  }
}

void RunTask(Job& job, std::size_t k) {
  bool written = true;
  try {
    WriteSubtree(job, job.tasks[k], 0);
  } catch (const std::bad_alloc&) {
    written = false;
  }
  {
    std::lock_guard<std::mutex> hold(job.lock);
    job.done[k] = 1;
    if (!written) job.outOfMemory = true;
  }
  job.finished.notify_all();
}

bool OutOfMemory(Job& job) {
  std::lock_guard<std::mutex> hold(job.lock);
  return job.outOfMemory;
}

void Worker(Job& job) {
  for (std::size_t k; !OutOfMemory(job) && (k = job.next.fetch_add(1)) < job.tasks.size();) {
    RunTask(job, k);
  }
}

}  // namespace

void WriteTreeOnThreads(const uint8_t* entries, std::size_t entrySize, int K, int64_t N,
                        uint8_t* nodes, int threads, void (*visit)(int32_t n),
                        std::vector<std::jthread>& helpers) {
  Job job;
  job.entries = entries;
  job.entrySize = entrySize;
  job.K = std::size_t(K);
  job.R = std::size_t(K) + kNodeFieldsSize;
  job.nodes = nodes;
  job.visits.assign(std::size_t(N), 0);
  const KeyAt key{&job};
  const Subtree root{1, N, RootOf(key, job.K, 1, N), 1, 0, 0, 1};
  const int64_t top = std::max<int64_t>(kLeastTask, N / (16 * std::max(threads, 1)));
  WriteSubtree(job, root, top);
  job.done = std::make_unique<char[]>(job.tasks.size());

  // Should a visit end the build, the threads finish their subtrees first:
  // they take the tasks without this thread.
  const HelpersJoined joined{helpers};
  const std::size_t before = helpers.size();
  try {
    for (int t = 0; t < threads; ++t) helpers.emplace_back(Worker, std::ref(job));
  } catch (const std::exception&) {
    // Fewer threads (none to be had, or no memory for one); without any,
    // this thread does the tasks in turn.
  }
  const bool alone = helpers.size() == before;
  int64_t shown = 0;
  for (std::size_t k = 0; k < job.tasks.size(); ++k) {
    const Subtree& t = job.tasks[k];
    for (; shown < t.before; ++shown) visit(job.visits[std::size_t(shown)]);
    if (alone) {
      RunTask(job, k);
    } else {
      std::unique_lock<std::mutex> hold(job.lock);
      job.finished.wait(hold, [&] { return job.done[k] != 0 || job.outOfMemory; });
    }
    // The threads are joined on the way out.
    if (OutOfMemory(job)) throw std::bad_alloc();
    const int64_t end = t.before + (t.hi - t.lo + 1);
    for (; shown < end; ++shown) visit(job.visits[std::size_t(shown)]);
  }
  for (; shown < N; ++shown) visit(job.visits[std::size_t(shown)]);
}

}  // namespace idx
