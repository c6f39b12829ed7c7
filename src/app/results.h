// The screens every search ends on: the end of the fragment and formula
// passes, the names screen and the master-data screen of CurrentSubstance,
// the loading of found substances into the result memory and the paging
// through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/records.h"
#include "app/search_passes.h"
#include "app/substances.h"

namespace app {

// The names of CurrentSubstance under the "Recherche" header; position and
// count (1-29) make the counter "i von n".
void NamesScreen(int position, int count);
// The master data of CurrentSubstance with the two factors.
void MasterDataScreen();
// The keys every result screen answers alike, for the substance shown as
// position of count: F2 prints its sheet, F9 and Left show its names screen,
// F10 and Right its master data. False for any other key.
bool SubstanceKey(uint8_t scan, int position, int count);

// What a search screen says at the end of its pass (CP437), and where.
struct SearchEnding {
  int tooManyColumn;           // of "Zu viele Matches"
  int row;                     // of the first line of every message; the second is two below
  std::string_view tryOther;   // the second line after too many matches
  std::string_view notFound;   // in the alert colours
  std::string_view foundWith;  // after "Es wurden " and the count
};
// The count of substances found so far, on row 19, as a pass goes on.
void ShowFoundCount(int count);
// Ends a search with its pass's result: the substances found go to FoundCas;
// too many or none is said and waits for a key; otherwise they are loaded
// and browsed.
void EndSearch(const PassResult& result, const SearchEnding& ending);

// Loads the substances FoundCas[1..n] into the result memory, which lives
// until BrowseResults returns.
void LoadResults(int n);
// Makes entry i the current substance and shows its names screen.
void ShowResult(int i, int n);
// The paging loop over the n loaded results; returns on F1 and releases the
// result memory.
void BrowseResults(int n);

}  // namespace app
