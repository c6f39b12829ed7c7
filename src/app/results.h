// The screens every search ends on: the names screen and the master-data
// screen of CurrentSubstance, the loading of found substances into the
// result memory and the paging through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/records.h"

namespace app {

// Prints the substance sheet of CurrentSubstance and CurrentNames (F2 on a
// result screen). Entered by the printing part of the program; while it is
// unset, F2 does nothing.
extern void (*PrintCurrentSheet)();

// The two conversion factors at 20 °C and 1.013 bar. A molar mass of 0 gives
// none: the formulas divide by it.
struct ConversionFactors {
  bool valid = false;
  double ppmToMgPerM3 = 0;  // M * 1.013 / 0.0832 / 293.0: M over the molar volume
  double mgPerM3ToPpm = 0;  // 24.3776 / M / 1.013: the molar volume over M
};
ConversionFactors Factors(double molmasse);

// The names of CurrentSubstance under the "Recherche" header; position and
// count (1-29) make the counter "i von n".
void NamesScreen(int position, int count);
// The master data of CurrentSubstance with the two factors.
void MasterDataScreen();
// The keys every result screen answers alike, for the substance shown as
// position of count: F2 prints its sheet, F9 and Left show its names screen,
// F10 and Right its master data. False for any other key.
bool SubstanceKey(uint8_t scan, int position, int count);

// The names of one substance from CHTR.DBF in key order, at most limit of
// them (0: all).
std::vector<std::string> NamesOf(const std::string& cas, std::size_t limit);
// Reads the names of one substance from CHTR.DBF in key order into names,
// the first kMaxNames of them; the rest of the list is left as it is.
void CollectNames(const std::string& cas, NameList& names);

// Loads the substances FoundCas[1..n] into the result memory, which lives
// until BrowseResults returns.
void LoadResults(int n);
// Makes entry i the current substance and shows its names screen.
void ShowResult(int i, int n);
// The paging loop over the n loaded results; returns on F1 and releases the
// result memory.
void BrowseResults(int n);

}  // namespace app
