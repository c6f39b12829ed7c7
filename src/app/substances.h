// The lookup of one substance by its CAS number: its master data from
// CHST.DBF and its trivial names from CHTR.DBF, both found through their
// index, and the conversion factors its molar mass gives. The result
// screens, the CAS search, the printouts, the queries and the service all
// take a substance's data from here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/records.h"

namespace app {

// One substance as the queries and the service answer it.
struct Substance {
  ChstRecord record;               // blank but for the CAS number without master data
  std::vector<std::string> names;  // CP437, as stored (60 characters each), in key order
  bool masterData = false;         // record is the stored one
};

// Positions CHST.DBF (work area 1) on the substance: true when it has master
// data, which state.data.chst then holds; otherwise state.data.chst holds the blank
// record of the end of the file.
bool FindMasterData(const std::string& cas);

// The names of one substance from CHTR.DBF in key order, at most limit of
// them (0: all).
std::vector<std::string> NamesOf(const std::string& cas, std::size_t limit);
// Reads the names of one substance into names, the first kMaxNames of them;
// the rest of the list is left as it is.
void CollectNames(const std::string& cas, NameList& names);

// Makes the substance with that number current, as the screens and the
// printouts show it: its master data in CurrentSubstance, its first names in
// CurrentNames. False, and nothing changed, when CHST.DBF has no record for
// it.
bool FindSubstance(const std::string& cas);

// The two conversion factors at 20 °C and 1.013 bar. A molar mass of 0 gives
// none: the formulas divide by it.
struct ConversionFactors {
  bool valid = false;
  double ppmToMgPerM3 = 0;  // M * 1.013 / 0.0832 / 293.0: M over the molar volume
  double mgPerM3ToPpm = 0;  // 24.3776 / M / 1.013: the molar volume over M
};
ConversionFactors Factors(double molmasse);

// The master data and all names of the substance with that number
// (11-character form).
Substance LookUp(const std::string& cas);

}  // namespace app
