// The passes of the fragment search and the formula search without their
// screens: which substances match, in CAS order, and whether the pass
// stopped at its limit. The screens show their progress through the hooks
// of PassProgress; a caller without a screen leaves them unset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct FragmentMatcher;

enum class PassOutcome {
  kFound,         // at least one substance, all of them in the list
  kNothingFound,  // none
  kLimitReached,  // the pass stopped at its limit: there may be more
};

struct PassResult {
  PassOutcome outcome = PassOutcome::kNothingFound;
  std::vector<std::string> cas;  // 11-character CAS numbers in CAS order
};

// What a screen shows of a running pass; every hook may be unset.
struct PassProgress {
  // Once, when the pass is positioned on its first name and before it reads
  // on: the fragment search opens its progress scale here.
  void (*started)() = nullptr;
  // For each substance found, with the number found so far (1, 2, ...).
  void (*found)(int count) = nullptr;
  // How far a pass that reads the file itself has come: done of total
  // records (the progress scale follows the data-file layer's reads
  // otherwise). Called on the calling thread, done never decreasing.
  void (*advanced)(int64_t done, int64_t total) = nullptr;
};

// The substances with a trivial name in CHTR.DBF (work area 2) that holds
// all three fragments, normalised by NormaliseFragment: the first one not
// empty, an empty second or third one counts as one blank. exact false is
// the reduced search. The pass stops at the limit-th substance found
// (kLimitReached, with those in the list); limit 0: no limit. A name with a
// blank CAS number is never counted. CHTR.IND is opened anew as order 1 of
// work area 2, which stays the current area.
PassResult FragmentPass(const std::string& f1, const std::string& f2, const std::string& f3,
                        bool exact, int limit, const PassProgress& progress = {});

// The substances of CHST.DBF (work area 1) whose stored formula, all 20
// characters with their blanks, equals formula character for character.
// Limit as above; work area 1 stays the current area.
PassResult FormulaPass(std::string_view formula, int limit, const PassProgress& progress = {});

// How the passes bound their memory: the numbers each worker of a scan
// keeps in one round (a pass that finds more reads the file again for the
// next ones), and how many a walk gathers before it hands them on (in the
// application's state).
struct PassSettings {
  std::size_t keysPerRound = 2048;
  std::size_t walkBatch = 4096;
};

// Takes each substance a pass finds, in CAS order, as it is found, with its
// 11-character number; false stops the pass. It may use the work areas: the
// pass does not depend on their positions while it is called.
using FoundSink = std::function<bool(std::string_view cas)>;

// The passes above for a caller that takes the substances one by one, as a
// query writes them: their memory does not grow with the number found. The
// fragment pass takes a prepared matcher (PrepareMatcher). kFound when the
// sink stopped the pass.
PassOutcome FragmentStream(const FragmentMatcher& matcher, int limit, const FoundSink& each,
                           const PassProgress& progress = {});
PassOutcome FormulaStream(std::string_view formula, int limit, const FoundSink& each,
                          const PassProgress& progress = {});

// Both passes read the whole file in record order on several threads and
// take the lowest CAS numbers among the matches: the same substances in the
// same order as a walk through the index, since the index key is the CAS
// number. They do so when the file is mapped, its master index is the
// program's CAS index over all records, no record is hidden and the fields
// read have their usual places; otherwise they are the walks below.
bool FragmentScanApplies();
bool FormulaScanApplies();
// The passes as walks in key order through the index, record by record.
PassResult FragmentWalk(const std::string& f1, const std::string& f2, const std::string& f3,
                        bool exact, int limit, const PassProgress& progress = {});
PassResult FormulaWalk(std::string_view formula, int limit, const PassProgress& progress = {});

}  // namespace app
