// The passes of the fragment search and the formula search without their
// screens: which substances match, in CAS order, and whether the pass
// stopped at its limit. The screens show their progress through the hooks
// of PassProgress; a caller without a screen leaves them unset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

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
