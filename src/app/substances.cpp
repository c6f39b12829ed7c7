#include "app/substances.h"

#include "app/appstate.h"
#include "dbf/dbf.h"
#include "index/index.h"

namespace app {

bool FindMasterData(const std::string& cas) {
  dbf::Select(1);
  idx::FIND(cas);
  return idx::state.Found;
}

std::vector<std::string> NamesOf(const std::string& cas, std::size_t limit) {
  std::vector<std::string> names;
  dbf::Select(2);
  idx::FIND(cas);
  // At end of file the buffer is blank and ends the loop.
  while ((limit == 0 || names.size() < limit) && CasNr(state.data.chtr) == cas) {
    names.emplace_back(Name(state.data.chtr));
    dbf::SKIP(1);
  }
  return names;
}

void CollectNames(const std::string& cas, NameList& names) {
  // A substance with more names than the list holds keeps its first ones.
  std::vector<std::string> found = NamesOf(cas, kMaxNames);
  for (std::size_t slot = 0; slot < found.size(); ++slot) names[slot] = std::move(found[slot]);
}

bool FindSubstance(const std::string& cas) {
  if (!FindMasterData(cas)) return false;
  state.data.CurrentSubstance = state.data.chst;
  state.data.CurrentNames = BlankNames();
  CollectNames(cas, state.data.CurrentNames);
  return true;
}

ConversionFactors Factors(double molmasse) {
  ConversionFactors f;
  if (molmasse == 0) return f;
  f.valid = true;
  // One ppm is a millionth of the volume: M mg in every molar volume of
  // 24.06 m3 (0.0832 bar m3/(kmol K) x 293 K / 1.013 bar).
  f.ppmToMgPerM3 = molmasse * 1.013 / 0.0832 / 293.0;
  f.mgPerM3ToPpm = 24.3776 / molmasse / 1.013;
  return f;
}

Substance LookUp(const std::string& cas) {
  Substance s;
  s.masterData = FindMasterData(cas);
  // A name whose substance has no master data shows blank master data, as
  // on the result screens.
  s.record = s.masterData ? state.data.chst : BlankChstRecord();
  if (!s.masterData) SetSlotText(s.record.bytes, ChstRecord::kCasNr, cas);
  s.names = NamesOf(cas, 0);
  return s;
}

}  // namespace app
