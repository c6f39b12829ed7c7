#include "app/search_passes.h"

#include <unordered_set>

#include "app/name_match.h"
#include "app/records.h"
#include "dbf/dbf.h"
#include "index/index.h"

namespace app {

namespace {

const std::string kBlankCas(kCasLength, ' ');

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

}  // namespace

PassResult FragmentPass(const std::string& f1, const std::string& f2, const std::string& f3,
                        bool exact, int limit, const PassProgress& progress) {
  FragmentMatcher matcher;
  PrepareMatcher(matcher, f1, f2, f3, exact);
  // Reopening the index starts the pass at the first name in CAS order.
  dbf::Select(2);
  dbf::GoTop();
  idx::SET_INDEX_TO(ChtrKey, "", 1);
  idx::SET_INDEX_TO(ChtrKey, "chtr.ind", 1);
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

PassResult FormulaPass(std::string_view formula, int limit, const PassProgress& progress) {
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

}  // namespace app
