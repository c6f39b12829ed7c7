#include "app/results.h"

#include "app/appstate.h"
#include "app/printouts.h"
#include "app/substances.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace app {

namespace {

void KeyName(int column, int cells) {
  screen::PaintAttr(column, 23, cells, state.KeyFg, state.KeyBg);
}

// The four key names the two key lines share: F8, F7, F2 and F1.
void CommonKeyNames() {
  for (int column : {23, 33, 46, 58}) KeyName(column, 4);
}

void Header(std::string_view title) {
  screen::SayAt(20, 1, cp437("┌──────────────────────┐"));
  screen::SayAt(
      20, 2,
      std::string(title) + cp437("   CAS-Nr : ") + std::string(CasNr(state.data.CurrentSubstance)));
  screen::SayAt(20, 3, cp437("└──────────────────────┘"));
}

}  // namespace

void NamesScreen(int position, int count) {
  platform::ConClrScr();
  Header(cp437("│ VORELIS -  Recherche │"));
  screen::SayAt(1, 2, screen::IntToStr(position, 2) + cp437(" von ") + screen::IntToStr(count, 2));
  for (int k = 0; k < kMaxNames; ++k) screen::SayAt(10, 5 + k, state.data.CurrentNames[k]);
  screen::SayAt(5, 23, cp437(" F10  Stammdaten,  F8  vor,  F7  zurück,  F2  Druck,  F1  Menü"));
  KeyName(5, 5);
  CommonKeyNames();
}

void MasterDataScreen() {
  const ChstRecord& s = state.data.CurrentSubstance;
  double m = Molmasse(s);
  ConversionFactors f = Factors(m);
  platform::ConClrScr();
  Header(cp437("│ VORELIS - Stammdaten │"));
  screen::SayAt(10, 5, state.data.CurrentNames[0]);
  screen::SayAt(1, 7, cp437("Summenformel: ") + Summenformel(s));
  screen::SayAt(40, 7, cp437("Molmasse: ") + screen::RealToStr(m, 6, 2));
  screen::SayAt(1, 9, cp437("Schmelzpkt.: ") + Schmelzpunkt(s) + cp437("°C"));
  screen::SayAt(31, 9, cp437("Siedepkt.: ") + Siedepunkt(s) + cp437("°C"));
  screen::SayAt(58, 9, cp437("Dichte: ") + Dichte(s) + cp437("g/ml"));
  screen::SayAt(1, 11, cp437("Dampfdruck [mbar(°C)]: ") + Dampfdruck(s));
  screen::SayAt(
      1, 13, cp437("Geruchsschwelle: ") + screen::TrimRight(Geruchsschwelle(s)) + cp437(" mg/m3"));
  // Without a molar mass the factor values stay blank.
  screen::SayAt(1, 15,
                cp437("Rechenfaktor (20°C) ppm -> mg/m3: ") +
                    (f.valid ? screen::RealToStr(f.ppmToMgPerM3, 7, 4) : std::string(7, ' ')));
  screen::SayAt(52, 15,
                cp437("mg/m3 -> ppm: ") +
                    (f.valid ? screen::RealToStr(f.mgPerM3ToPpm, 7, 4) : std::string(7, ' ')));
  std::string_view remark = Bemerkung(s);
  for (int line = 0; line < kRemarkLines; ++line) {
    if (!RemarkLine(remark, line).empty()) screen::SayAt(15, 17 + line, RemarkLine(remark, line));
  }
  screen::SayAt(5, 23, cp437(" F9 Trivialnamen,  F8  vor,  F7  zurück,  F2  Druck,  F1  Menü"));
  KeyName(5, 4);
  CommonKeyNames();
}

void LoadResults(int n) {
  platform::PresentScreenNow();  // the count found and the notice show while the records load
  if (!state.data.Results) state.data.Results = std::make_unique<ResultList>();
  for (int i = 0; i < n; ++i) {
    ResultEntry& entry = (*state.data.Results)[i];
    entry.names = BlankNames();
    CollectNames(state.data.FoundCas[i], entry.names);
    FindMasterData(state.data.FoundCas[i]);
    // Without a master-data record the buffer holds the blank record of the
    // end of file, and the entry shows blank master data.
    entry.record = state.data.chst;
  }
}

void ShowFoundCount(int count) {
  screen::SayAt(10, 19, screen::IntToStr(count, 2) + cp437(" Substanzen gefunden"));
}

void EndSearch(const PassResult& result, const SearchEnding& e) {
  for (std::size_t i = 0; i < result.cas.size(); ++i) state.data.FoundCas[i] = result.cas[i];
  if (result.outcome == PassOutcome::kLimitReached) {
    screen::SayAt(e.tooManyColumn, e.row, cp437("Zu viele Matches.....   "));
    screen::SayAt(e.tooManyColumn, e.row + 2, std::string(e.tryOther));
    screen::WaitKey();
    return;
  }
  int count = static_cast<int>(result.cas.size());
  if (count == 0) {
    screen::SayAt(10, e.row, std::string(e.notFound));
    screen::PaintAttr(5, e.row, 64, state.AlertFg, state.AlertBg);
    screen::WaitKey();
    return;
  }
  screen::SayAt(10, e.row,
                cp437("Es wurden ") + screen::IntToStr(count, 2) + std::string(e.foundWith));
  screen::SayAt(10, e.row + 2, cp437("Die Daten werden eingelesen, bitte warten ..."));
  LoadResults(count);
  BrowseResults(count);
}

void ShowResult(int i, int n) {
  const ResultEntry& entry = (*state.data.Results)[i - 1];
  state.data.CurrentNames = entry.names;
  state.data.CurrentSubstance = entry.record;
  NamesScreen(i, n);
}

bool SubstanceKey(uint8_t scan, int position, int count) {
  switch (scan) {
    case platform::scan::F2:
      if (state.PrintCurrentSheet) state.PrintCurrentSheet();
      return true;
    case platform::scan::F9:
    case platform::scan::Left:
      NamesScreen(position, count);
      return true;
    case platform::scan::F10:
    case platform::scan::Right:
      MasterDataScreen();
      return true;
    default:
      return false;
  }
}

void BrowseResults(int n) {
  int i = 1;
  screen::CursorOff();
  ShowResult(1, n);
  for (;;) {
    if (platform::ReadKeyByte() != 0) continue;
    const uint8_t scan = platform::ReadKeyByte();
    if (SubstanceKey(scan, i, n)) continue;
    switch (scan) {
      case platform::scan::F1:
        state.data.Results.reset();
        return;
      case platform::scan::F8:
      case platform::scan::Down:
        if (i < n) ++i;
        ShowResult(i, n);
        if (i == n) {
          screen::SayAt(15, 24, cp437("Ende der Datei erreicht"));
          screen::PaintAttr(10, 24, 33, state.KeyFg, state.KeyBg);
        }
        break;
      case platform::scan::F7:
      case platform::scan::Up:
        if (i > 1) --i;
        ShowResult(i, n);
        if (i == 1) {
          screen::SayAt(15, 24, cp437("Anfang der Datei erreicht"));
          screen::PaintAttr(10, 24, 35, state.KeyFg, state.KeyBg);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace app
