#include "app/search_passes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/appstate.h"
#include "app/layout.h"
#include "app/name_match.h"
#include "app/record_scan.h"
#include "app/records.h"
#include "dbf/dbf.h"
#include "index/index.h"

namespace app {

namespace {

const std::string kBlankCas(kCasLength, ' ');
// How far ahead a scan that compares every record asks for the records.
constexpr int32_t kPrefetchRecords = 16;

// Hands on the substances found in CAS order, each number once in a
// distinct pass; counts them and stops at the limit.
struct Emitter {
  Emitter(const FoundSink& e, const PassProgress& p, int l, bool d)
      : each(e), progress(p), limit(l), distinct(d) {}

  const FoundSink& each;
  const PassProgress& progress;
  int limit = 0;
  bool distinct = true;
  int count = 0;
  std::string last;  // the number handed on last
  bool limitReached = false;

  // False when the pass is to stop.
  bool Take(std::string_view cas) {
    if (distinct && count > 0 && cas == last) return true;
    last.assign(cas);
    ++count;
    if (progress.found) progress.found(count);
    if (!each(cas)) return false;
    if (limit > 0 && count == limit) {
      limitReached = true;
      return false;
    }
    return true;
  }
  PassOutcome Outcome() const {
    return limitReached ? PassOutcome::kLimitReached
           : count == 0 ? PassOutcome::kNothingFound
                        : PassOutcome::kFound;
  }
};

// The collecting taker of the passes that return their list.
PassResult Collected(const std::function<PassOutcome(const FoundSink&)>& pass) {
  PassResult result;
  result.outcome = pass([&](std::string_view cas) {
    result.cas.emplace_back(cas);
    return true;
  });
  return result;
}

// What one pass reads and what it takes: the data file's work area and the
// key of its master index (the CAS number), the fields it reads, and the
// predicate on the stored characters of the field it compares. The scan in
// record order and the walk in key order both run from it.
template <typename Match>
struct PassDescription {
  int area;
  idx::KeyFunction key;
  std::span<const FieldLayout> layout;  // the file's fields as the program reads them
  const uint8_t* buffer;                // the area's record buffer, which the walk reads
  std::size_t keyField;                 // the CAS number
  std::size_t matchField;               // the field the predicate is given
  bool reopen;                          // the pass begins on its index as if opened anew
  bool distinct;                        // each CAS number counts once however many records match
  bool blankKeyCounts;                  // a record whose CAS number is blank can be found
  // Codes one of which every matching field holds, or none: the scan
  // compares only the records that hold one of them there.
  const FragmentMatcher::Probe* probe;
  Match match;  // bool(std::string_view field)
};

// True when the record with this CAS number and compared field is found.
template <typename Match>
bool Counts(const PassDescription<Match>& d, std::string_view cas, std::string_view field) {
  return d.match(field) && (d.blankKeyCounts || cas != kBlankCas);
}

// --- The scans in record order.

// A CAS number as stored, compared byte for byte without sign as the index
// compares its keys, then the record: the order of a walk in key order,
// with one place for each record.
struct Key {
  std::array<uint8_t, kCasLength> cas;
  int32_t record;
  bool operator<(const Key& o) const {
    int c = std::memcmp(cas.data(), o.cas.data(), kCasLength);
    return c != 0 ? c < 0 : record < o.record;
  }
  std::string_view CasText() const {
    return {reinterpret_cast<const char*>(cas.data()), cas.size()};
  }
};

// The keys one worker keeps in a round: the lowest `capacity` of those
// above `after`, in a heap with the highest on top. Overflowed: it met more
// than it keeps, all of them above its highest.
struct Lowest {
  std::size_t capacity = 0;
  const Key* after = nullptr;
  bool distinct = true;
  std::vector<Key> heap;
  bool overflowed = false;
  bool any = false;
  Key lastMet{};
  // Where set, each record found is marked there, so that later rounds
  // look at those records only.
  std::atomic<uint64_t>* marks = nullptr;

  void Add(const uint8_t* stored, int32_t record) {
    if (marks) {
      marks[record >> 6].fetch_or(uint64_t(1) << (record & 63), std::memory_order_relaxed);
    }
    Key k;
    std::memcpy(k.cas.data(), stored, kCasLength);
    k.record = record;
    if (after && !(*after < k)) return;
    // The names of one substance mostly stand together: one of them serves.
    if (distinct && any && k.cas == lastMet.cas) return;
    lastMet = k;
    any = true;
    if (heap.size() < capacity) {
      heap.push_back(k);
      std::push_heap(heap.begin(), heap.end());
      return;
    }
    overflowed = true;
    if (!(k < heap.front())) return;
    std::pop_heap(heap.begin(), heap.end());
    heap.back() = k;
    std::push_heap(heap.begin(), heap.end());
  }
};

// The next byte in [p, end) that is one of the probe's codes, or end.
const uint8_t* FindAny(const uint8_t* p, const uint8_t* end, const FragmentMatcher::Probe& probe) {
  if (probe.count == 1) {
    const void* hit = std::memchr(p, probe.codes[0], static_cast<std::size_t>(end - p));
    return hit ? static_cast<const uint8_t*>(hit) : end;
  }
#if defined(__SSE2__)
  __m128i code[4];
  for (int c = 0; c < 4; ++c)
    code[c] = _mm_set1_epi8(static_cast<char>(probe.codes[c < probe.count ? c : 0]));
  for (; end - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, code[0]), _mm_cmpeq_epi8(x, code[1])),
                              _mm_or_si128(_mm_cmpeq_epi8(x, code[2]), _mm_cmpeq_epi8(x, code[3])));
    if (int mask = _mm_movemask_epi8(eq)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p < end; ++p) {
    for (int c = 0; c < probe.count; ++c) {
      if (*p == probe.codes[c]) return p;
    }
  }
  return end;
}

// Where the fields a pass reads stand in the stored records of its file.
struct StoredPlaces {
  std::size_t keyAt, fieldAt, fieldWidth;
};

// One worker's share of a scan: the records [first, end).
template <typename Match>
void ScanRange(const PassDescription<Match>& d, const StoredPlaces& at,
               const dbf::HeldRecords& records, int32_t first, int32_t end, Lowest& lowest) {
  const std::size_t length = records.length;
  auto consider = [&](const uint8_t* record, int32_t n) {
    std::string_view cas(reinterpret_cast<const char*>(record + at.keyAt), kCasLength);
    std::string_view field(reinterpret_cast<const char*>(record + at.fieldAt), at.fieldWidth);
    if (Counts(d, cas, field)) lowest.Add(record + at.keyAt, n);
  };
  const uint8_t* base = records.first + std::size_t(first) * length;
  if (!d.probe || d.probe->count == 0) {
    // One cache line per record is read: ask for those a few records ahead,
    // so that several are on their way at once.
    const std::size_t ahead = kPrefetchRecords * length;
    for (int32_t n = first; n < end; ++n, base += length) {
      if (end - n > kPrefetchRecords) __builtin_prefetch(base + ahead + at.fieldAt);
      consider(base, n);
    }
    return;
  }
  // Only records that hold one of the probe's codes in the field compared
  // are looked at; a code in another field just moves the search on.
  const uint8_t* stop = records.first + std::size_t(end) * length;
  for (const uint8_t* p = FindAny(base, stop, *d.probe); p < stop;) {
    std::size_t offset = static_cast<std::size_t>(p - records.first);
    const uint8_t* record = records.first + offset / length * length;
    std::size_t within = offset % length;
    if (within < at.fieldAt || within >= at.fieldAt + at.fieldWidth) {
      p = FindAny(p + 1, stop, *d.probe);
      continue;
    }
    consider(record, static_cast<int32_t>(offset / length));
    p = FindAny(record + length, stop, *d.probe);
  }
}

// Runs a scan of the current work area's records in rounds: range(records,
// lowest, first, end) for each worker's ranges, then the keys up to the
// lowest highest key of a worker that overflowed are handed on in order,
// and the next round takes those above it. A pass without a limit marks the
// records it finds in the first round (one bit a record), and the later
// rounds read only those, their number at casAt. The walk instead when the
// records cannot be held.
template <typename Range, typename Walk>
PassOutcome Scan(Emitter& out, std::size_t casAt, Range range, Walk walk) {
  dbf::HeldRecords records = dbf::HoldRecords();
  if (!records.first) return walk();
  int workers = ScanWorkers(records.count);
  std::vector<Lowest> lowest(static_cast<std::size_t>(workers));
  // A pass that finds more than its workers keep hands those on and looks
  // again for the next ones: its memory stays the same however many match.
  const std::size_t most = std::max<std::size_t>(state.passSettings.keysPerRound, 1);
  std::size_t capacity = out.limit > 0 ? std::min(std::size_t(out.limit), most) : most;
  std::vector<Key> all;
  std::unique_ptr<std::atomic<uint64_t>[]> marks;
  const std::size_t words = (std::size_t(records.count) + 63) / 64;
  // The room of every round is taken at once, before any worker starts: no
  // worker then asks for memory, and a later round cannot run out of it.
  try {
    std::size_t share = std::size_t(records.count) / std::size_t(workers) + 1;
    for (Lowest& l : lowest) l.heap.reserve(std::min(capacity, share));
    all.reserve(std::min(capacity * lowest.size(), std::size_t(records.count)));
  } catch (const std::bad_alloc&) {
    return walk();
  }
  if (out.limit == 0) {
    try {
      marks.reset(new std::atomic<uint64_t>[words]());
      lowest[0].heap.reserve(std::min(capacity * lowest.size(), std::size_t(records.count)));
    } catch (const std::bad_alloc&) {
      // Without them every round reads all records.
      marks.reset();
    }
  }
  Key after{};
  for (bool firstRound = true;; firstRound = false) {
    for (Lowest& l : lowest) {
      l.capacity = capacity;
      l.after = firstRound ? nullptr : &after;
      l.distinct = out.distinct;
      l.heap.clear();
      l.overflowed = l.any = false;
      l.marks = firstRound ? marks.get() : nullptr;
    }
    if (!firstRound && marks) {
      // One worker's heap takes the marked records of the whole file.
      lowest[0].capacity = capacity * lowest.size();
      for (std::size_t w = 0; w < words; ++w) {
        for (uint64_t bits = marks[w].load(std::memory_order_relaxed); bits != 0;
             bits &= bits - 1) {
          auto n = static_cast<int32_t>(w * 64 + std::size_t(__builtin_ctzll(bits)));
          lowest[0].Add(records.first + std::size_t(n) * records.length + casAt, n);
        }
      }
    } else {
      // The screen's progress follows the first round, which mostly is the only one.
      try {
        ScanInRanges(
            records.count, workers,
            [&](int w, int32_t first, int32_t end) {
              range(records, lowest[std::size_t(w)], first, end);
            },
            firstRound ? out.progress : PassProgress{});
      } catch (const std::system_error&) {
        // Without threads for the workers, the walk needs none, as long as
        // nothing has been handed on.
        if (!firstRound) throw;
        return walk();
      }
    }
    all.clear();
    const Key* bound = nullptr;
    for (const Lowest& l : lowest) {
      all.insert(all.end(), l.heap.begin(), l.heap.end());
      if (l.overflowed && (!bound || l.heap.front() < *bound)) bound = &l.heap.front();
    }
    std::sort(all.begin(), all.end());
    if (bound) after = *bound;
    for (const Key& k : all) {
      if (bound && after < k) break;
      if (!out.Take(k.CasText())) return out.Outcome();
    }
    if (!bound) return out.Outcome();
  }
}

// A walk in key order through the master index of the pass's work area
// from where it stands, reading the record buffer. The numbers are handed
// on a batch at a time; the walk then finds its place again by the number
// of the record it stopped at, which no batch ends within.
template <typename Match>
PassOutcome Walk(const PassDescription<Match>& d, Emitter& out) {
  if (out.progress.started) out.progress.started();
  const TextSlot keySlot = SlotOf(d.layout, d.keyField);
  const TextSlot fieldSlot = SlotOf(d.layout, d.matchField);
  auto cas = [&] { return SlotText(d.buffer, keySlot); };
  std::vector<std::string> batch;
  for (;;) {
    batch.clear();
    std::string previous;
    while (!dbf::dEOF()) {
      std::string_view c = cas();
      if (batch.size() >= std::max<std::size_t>(state.passSettings.walkBatch, 1) && c != previous)
        break;
      previous.assign(c);
      if (Counts(d, c, SlotText(d.buffer, fieldSlot)) &&
          (!out.distinct || batch.empty() || batch.back() != c)) {
        batch.emplace_back(c);
      }
      dbf::SKIP(1);
    }
    std::string resume = dbf::dEOF() ? std::string() : std::string(cas());
    for (const std::string& c : batch) {
      if (!out.Take(c)) return out.Outcome();
    }
    if (resume.empty()) return out.Outcome();
    dbf::Select(d.area);
    idx::FIND(resume);
  }
}

// The pass's work area made current and positioned on its first record in
// key order, as every pass begins.
template <typename Match>
void Begin(const PassDescription<Match>& d) {
  dbf::Select(d.area);
  dbf::GoTop();
  // On the index file opened at start, which stays the partner of the data
  // file whatever an import has put under its name since.
  if (d.reopen) idx::ReopenIndex(1);
}

// True when the scan of the current work area gives what the walk gives:
// the file is mapped, its master index is a plain index of the pass's key
// over every record with none hidden (the index layer's answer), and the
// fields up to those read agree with the layout (the check of the start),
// so that the texts read stand in the stored records as the record buffer
// holds them.
template <typename Match>
bool Scannable(const PassDescription<Match>& d) {
  const dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (!area || !area->Mapping || area->RecCount <= 0) return false;
  if (!idx::PlainOrder(1, d.key, kCasLength)) return false;
  const std::size_t read = std::max(d.keyField, d.matchField) + 1;
  if (area->FieldCount < read) return false;
  return CompareLayout({area->Fields.get(), read}, d.layout.first(read)).None();
}

// The pass, handing on what it finds through each: the scan where it
// applies (and is not left out), the walk otherwise.
template <typename Match>
PassOutcome Stream(const PassDescription<Match>& d, int limit, const FoundSink& each,
                   const PassProgress& progress, bool walkOnly = false) {
  Emitter out{each, progress, limit, d.distinct};
  Begin(d);
  if (walkOnly || !Scannable(d)) return Walk(d, out);
  const dbf::WorkArea& area = *dbf::CurrentWorkArea();
  const StoredPlaces at{area.Fields[d.keyField].Offset, area.Fields[d.matchField].Offset,
                        d.layout[d.matchField].width};
  return Scan(
      out, at.keyAt,
      [&](const dbf::HeldRecords& records, Lowest& lowest, int32_t first, int32_t end) {
        ScanRange(d, at, records, first, end, lowest);
      },
      [&] { return Walk(d, out); });
}

// The fragment search's pass over CHTR.DBF: the names that hold all three
// fragments; a name with a blank number is never counted.
auto NamesPass(const FragmentMatcher& m) {
  auto match = [&m](std::string_view name) { return NameMatches(m, name); };
  return PassDescription<decltype(match)>{.area = 2,
                                          .key = ChtrKey,
                                          .layout = kChtrLayout,
                                          .buffer = state.data.chtr.bytes,
                                          .keyField = kChtrCasNr,
                                          .matchField = kChtrName,
                                          .reopen = true,
                                          .distinct = true,
                                          .blankKeyCounts = false,
                                          .probe = m.probeCount > 0 ? &m.probes[0] : nullptr,
                                          .match = match};
}

// The formula search's pass over CHST.DBF: each master-data record is one
// substance, found as often as it is stored.
auto FormulasPass(std::string_view formula) {
  auto match = [formula](std::string_view stored) { return stored == formula; };
  return PassDescription<decltype(match)>{.area = 1,
                                          .key = ChstKey,
                                          .layout = kChstLayout,
                                          .buffer = state.data.chst.bytes,
                                          .keyField = kChstCasNr,
                                          .matchField = kChstSummenformel,
                                          .reopen = false,
                                          .distinct = false,
                                          .blankKeyCounts = true,
                                          .probe = nullptr,
                                          .match = match};
}

template <typename Match>
bool ScanApplies(const PassDescription<Match>& d) {
  dbf::Select(d.area);
  return Scannable(d);
}

}  // namespace

bool FragmentScanApplies() {
  return ScanApplies(NamesPass(FragmentMatcher{}));
}

bool FormulaScanApplies() {
  return ScanApplies(FormulasPass({}));
}

PassOutcome FragmentStream(const FragmentMatcher& matcher, int limit, const FoundSink& each,
                           const PassProgress& progress) {
  return Stream(NamesPass(matcher), limit, each, progress);
}

PassOutcome FormulaStream(std::string_view formula, int limit, const FoundSink& each,
                          const PassProgress& progress) {
  // Every stored formula has its field's width: nothing else can match.
  if (formula.size() != kChstLayout[kChstSummenformel].width) {
    if (progress.started) progress.started();
    return PassOutcome::kNothingFound;
  }
  return Stream(FormulasPass(formula), limit, each, progress);
}

PassResult FragmentWalk(const std::string& f1, const std::string& f2, const std::string& f3,
                        bool exact, int limit, const PassProgress& progress) {
  FragmentMatcher matcher;
  PrepareMatcher(matcher, f1, f2, f3, exact);
  return Collected([&](const FoundSink& each) {
    return Stream(NamesPass(matcher), limit, each, progress, true);
  });
}

PassResult FragmentPass(const std::string& f1, const std::string& f2, const std::string& f3,
                        bool exact, int limit, const PassProgress& progress) {
  FragmentMatcher matcher;
  PrepareMatcher(matcher, f1, f2, f3, exact);
  return Collected(
      [&](const FoundSink& each) { return FragmentStream(matcher, limit, each, progress); });
}

PassResult FormulaWalk(std::string_view formula, int limit, const PassProgress& progress) {
  return Collected([&](const FoundSink& each) {
    return Stream(FormulasPass(formula), limit, each, progress, true);
  });
}

PassResult FormulaPass(std::string_view formula, int limit, const PassProgress& progress) {
  return Collected(
      [&](const FoundSink& each) { return FormulaStream(formula, limit, each, progress); });
}

}  // namespace app
