#include "app/search_passes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/layout.h"
#include "app/name_match.h"
#include "app/record_scan.h"
#include "app/records.h"
#include "dbf/dbf.h"
#include "index/index.h"
#include "runtime/hooks.h"

namespace app {

namespace {

const std::string kBlankCas(kCasLength, ' ');
// How far ahead the formula scan asks for the records it will compare.
constexpr int32_t kPrefetchRecords = 16;

// Takes one more substance into the result; true when the limit is reached.
bool Take(PassResult& result, std::string_view cas, int limit, const PassProgress& progress) {
  result.cas.emplace_back(cas);
  if (progress.found) progress.found(static_cast<int>(result.cas.size()));
  return limit > 0 && static_cast<int>(result.cas.size()) == limit;
}

PassResult Finished(PassResult result, bool stopped) {
  result.outcome = stopped              ? PassOutcome::kLimitReached
                   : result.cas.empty() ? PassOutcome::kNothingFound
                                        : PassOutcome::kFound;
  return result;
}

// --- The scans in record order.

// A CAS number as stored, compared byte for byte without sign as the index
// compares its keys.
struct Cas {
  std::array<uint8_t, kCasLength> bytes;
  bool operator<(const Cas& o) const {
    return std::memcmp(bytes.data(), o.bytes.data(), kCasLength) < 0;
  }
  bool operator==(const Cas& o) const { return bytes == o.bytes; }
};

// The numbers one worker keeps: with a limit only the lowest `limit` of
// them (kept sorted), otherwise all. Distinct: each number once (the names
// of one substance); otherwise once per record (the master data).
struct Lowest {
  int limit = 0;
  bool distinct = true;
  std::vector<Cas> keys;

  void Add(const uint8_t* stored) {
    Cas c;
    std::memcpy(c.bytes.data(), stored, kCasLength);
    if (limit == 0) {
      keys.push_back(c);
      return;
    }
    if (static_cast<int>(keys.size()) == limit && !(c < keys.back())) return;
    auto at = distinct ? std::lower_bound(keys.begin(), keys.end(), c)
                       : std::upper_bound(keys.begin(), keys.end(), c);
    if (distinct && at != keys.end() && *at == c) return;
    keys.insert(at, c);
    if (static_cast<int>(keys.size()) > limit) keys.pop_back();
  }
};

// The lowest numbers of all workers in ascending order, as the walk in key
// order meets them, with the outcome the walk's limit gives.
PassResult Merge(std::vector<Lowest>& workers, int limit, bool distinct,
                 const PassProgress& progress) {
  std::vector<Cas> all;
  for (const Lowest& w : workers) all.insert(all.end(), w.keys.begin(), w.keys.end());
  std::sort(all.begin(), all.end());
  if (distinct) all.erase(std::unique(all.begin(), all.end()), all.end());
  bool stopped = limit > 0 && static_cast<int>(all.size()) >= limit;
  if (stopped) all.resize(static_cast<std::size_t>(limit));
  PassResult result;
  result.cas.reserve(all.size());
  for (const Cas& c : all) {
    result.cas.emplace_back(reinterpret_cast<const char*>(c.bytes.data()), kCasLength);
    if (progress.found) progress.found(static_cast<int>(result.cas.size()));
  }
  return Finished(std::move(result), stopped);
}

// True when the scan of the current work area gives what the walk through
// its master index gives: the index is the program's CAS index (key function
// `key`, 11 ascending bytes) over all records, every record is visible, and
// the first `fieldsRead` fields of the file are those of the layout, so that
// the record buffer holds them as stored.
bool ScanApplies(std::span<const FieldLayout> layout, std::size_t fieldsRead,
                 idx::KeyFunction key) {
  const dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (!area || !area->Mapping || dbf::state.DeletedHidden || area->Filter) return false;
  if (!runtime::registry.IndexLayerPresent) return false;
  const idx::IndexControl* c = idx::Control(1);
  if (!c || c->keyFunction != key || c->keyLength != kCasLength || c->descending || c->soundex ||
      c->header.recordCount != area->RecCount) {
    return false;
  }
  if (area->FieldCount < fieldsRead) return false;
  for (std::size_t k = 0; k < fieldsRead; ++k) {
    if (area->Fields[k].Type != layout[k].type || area->Fields[k].Length != layout[k].width) {
      return false;
    }
  }
  return true;
}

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

// One worker's share of the fragment scan: the records [first, end).
void ScanNames(const dbf::HeldRecords& records, std::size_t casAt, std::size_t nameAt,
               const FragmentMatcher& m, int32_t first, int32_t end, Lowest& lowest) {
  const std::size_t length = records.length;
  auto consider = [&](const uint8_t* record) {
    std::string_view name(reinterpret_cast<const char*>(record + nameAt), kNameLength);
    if (!NameMatches(m, name)) return;
    const uint8_t* cas = record + casAt;
    if (std::memcmp(cas, kBlankCas.data(), kCasLength) != 0) lowest.Add(cas);
  };
  const uint8_t* base = records.first + std::size_t(first) * length;
  if (m.probeCount == 0) {
    for (int32_t n = first; n < end; ++n, base += length) consider(base);
    return;
  }
  // Only records that hold one of the codes of the first probe in their
  // name are compared; a code in another field just moves the search on.
  const uint8_t* stop = records.first + std::size_t(end) * length;
  for (const uint8_t* p = FindAny(base, stop, m.probes[0]); p < stop;) {
    std::size_t offset = static_cast<std::size_t>(p - records.first);
    const uint8_t* record = records.first + offset / length * length;
    std::size_t within = offset % length;
    if (within < nameAt || within >= nameAt + kNameLength) {
      p = FindAny(p + 1, stop, m.probes[0]);
      continue;
    }
    consider(record);
    p = FindAny(record + length, stop, m.probes[0]);
  }
}

// Runs a scan of the current work area's records, range(records, lowest,
// first, end) for each worker's ranges, then the merge; or the walk when the
// records cannot be held.
template <typename Range, typename Walk>
PassResult Scan(int limit, bool distinct, const PassProgress& progress, Range range, Walk walk) {
  dbf::HeldRecords records = dbf::HoldRecords();
  if (!records.first) return walk();
  struct Release {
    dbf::HeldRecords& r;
    ~Release() { dbf::ReleaseRecords(r); }
  } release{records};
  int workers = ScanWorkers(records.count);
  std::vector<Lowest> lowest(static_cast<std::size_t>(workers));
  for (Lowest& l : lowest) l = Lowest{limit, distinct, {}};
  ScanInRanges(
      records.count, workers,
      [&](int w, int32_t first, int32_t end) {
        range(records, lowest[std::size_t(w)], first, end);
      },
      progress);
  return Merge(lowest, limit, distinct, progress);
}

// Work area 2 positioned on the first name in CAS order, its index opened
// anew, as every fragment pass begins.
void ReopenNames() {
  dbf::Select(2);
  dbf::GoTop();
  idx::SET_INDEX_TO(ChtrKey, "", 1);
  idx::SET_INDEX_TO(ChtrKey, "chtr.ind", 1);
}

bool NamesScannable() {
  return ScanApplies(kChtrLayout, kChtrFieldCount, ChtrKey) && dbf::CurrentWorkArea()->RecCount > 0;
}

bool MasterDataScannable() {
  return ScanApplies(kChstLayout, kChstSummenformel + 1, ChstKey) &&
         dbf::CurrentWorkArea()->RecCount > 0;
}

PassResult WalkNames(const FragmentMatcher& matcher, int limit, const PassProgress& progress) {
  if (progress.started) progress.started();
  PassResult result;
  // A substance is counted once however many of its names match; a blank
  // number is never counted.
  std::unordered_set<std::string> seen{kBlankCas};
  while (!dbf::dEOF()) {
    if (NameMatches(matcher, Name(data.chtr))) {
      std::string_view cas = CasNr(data.chtr);
      if (seen.emplace(cas).second && Take(result, cas, limit, progress)) {
        return Finished(std::move(result), true);
      }
    }
    dbf::SKIP(1);
  }
  return Finished(std::move(result), false);
}

PassResult WalkMasterData(std::string_view formula, int limit, const PassProgress& progress) {
  dbf::Select(1);
  dbf::GoTop();
  if (progress.started) progress.started();
  PassResult result;
  // Each master-data record is one substance: no duplicates to pass over.
  while (!dbf::dEOF()) {
    if (Summenformel(data.chst) == formula && Take(result, CasNr(data.chst), limit, progress)) {
      return Finished(std::move(result), true);
    }
    dbf::SKIP(1);
  }
  return Finished(std::move(result), false);
}

}  // namespace

bool FragmentScanApplies() {
  dbf::Select(2);
  return NamesScannable();
}

bool FormulaScanApplies() {
  dbf::Select(1);
  return MasterDataScannable();
}

PassResult FragmentWalk(const std::string& f1, const std::string& f2, const std::string& f3,
                        bool exact, int limit, const PassProgress& progress) {
  FragmentMatcher matcher;
  PrepareMatcher(matcher, f1, f2, f3, exact);
  ReopenNames();
  return WalkNames(matcher, limit, progress);
}

PassResult FragmentPass(const std::string& f1, const std::string& f2, const std::string& f3,
                        bool exact, int limit, const PassProgress& progress) {
  FragmentMatcher matcher;
  PrepareMatcher(matcher, f1, f2, f3, exact);
  ReopenNames();
  if (!NamesScannable()) return WalkNames(matcher, limit, progress);
  const dbf::WorkArea& area = *dbf::CurrentWorkArea();
  const std::size_t casAt = area.Fields[kChtrCasNr].Offset;
  const std::size_t nameAt = area.Fields[kChtrName].Offset;
  return Scan(
      limit, true, progress,
      [&](const dbf::HeldRecords& records, Lowest& lowest, int32_t first, int32_t end) {
        ScanNames(records, casAt, nameAt, matcher, first, end, lowest);
      },
      [&] { return WalkNames(matcher, limit, progress); });
}

PassResult FormulaWalk(std::string_view formula, int limit, const PassProgress& progress) {
  return WalkMasterData(formula, limit, progress);
}

PassResult FormulaPass(std::string_view formula, int limit, const PassProgress& progress) {
  dbf::Select(1);
  if (!MasterDataScannable()) return WalkMasterData(formula, limit, progress);
  // Every stored formula has its field's width: nothing else can match.
  if (formula.size() != kChstLayout[kChstSummenformel].width) {
    if (progress.started) progress.started();
    return Finished(PassResult{}, false);
  }
  const dbf::WorkArea& area = *dbf::CurrentWorkArea();
  const std::size_t casAt = area.Fields[kChstCasNr].Offset;
  const std::size_t formulaAt = area.Fields[kChstSummenformel].Offset;
  return Scan(
      limit, false, progress,
      [&](const dbf::HeldRecords& records, Lowest& lowest, int32_t first, int32_t end) {
        const uint8_t* record = records.first + std::size_t(first) * records.length;
        // One cache line per record is read: ask for those a few records ahead,
        // so that several are on their way at once.
        const std::size_t ahead = kPrefetchRecords * std::size_t(records.length);
        for (int32_t n = first; n < end; ++n, record += records.length) {
          if (end - n > kPrefetchRecords) __builtin_prefetch(record + ahead + formulaAt);
          if (std::memcmp(record + formulaAt, formula.data(), formula.size()) == 0) {
            lowest.Add(record + casAt);
          }
        }
      },
      [&] { return WalkMasterData(formula, limit, progress); });
}

}  // namespace app
