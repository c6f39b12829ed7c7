// The passes of the fragment search and the formula search without their
// screens: which substances match, in CAS order, and whether the pass
// stopped at its limit. The screens show their progress through the hooks
// of PassProgress; a caller without a screen leaves them unset.
#pragma once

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

}  // namespace app
