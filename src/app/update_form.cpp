#include "app/update_form.h"

#include <string>

#include "app/appstate.h"
#include "app/cas_search.h"
#include "app/printouts.h"
#include "app/records.h"
#include "chemistry/chemistry.h"
#include "forms/forms.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace app {

namespace {
constexpr auto kPage1Top = cp437("┌─────────────────────────────────────────────────┐");
constexpr auto kPage1Title = cp437("│ V O R E L I S   Datenbankkorrektur/-erweiterung │ ");
constexpr auto kPage1Bottom = cp437("└─────────────────────────────────────────────────┘");
constexpr auto kNeedCas = cp437("Sie benötigen die CAS-Nummer der zu korrigierenden/");
constexpr auto kNamesHeading = cp437("aufführen");
constexpr auto kMeltingLabel = cp437("Schmelzpunkt °C ");
constexpr auto kBoilingLabel = cp437("Siedepunkt °C ");
constexpr auto kVapourLabel = cp437("Dampfdruck mbar(°C) ");

constexpr const char* kHelpLines[8] = {
    "   Summenformel: Element/Anzahl  zB:   C2 H6 O      ",
    "             Molmasse   xxx,xx                      ",
    "       Schmelzpunkt in Grad Celsius eingeben        ",
    "       Siedepunkt in Grad Celsius eingeben          ",
    "             Dichte in g/ml eingeben                ",
    "    Dampfdruck in mbar(bei Temperatur) eingeben     ",
    "          Geruchsschwelle in mg/m^3 angeben         ",
    "      Beliebige Bemerkungen,  - unformatiert        ",
};

// The entries of the master-data page, edited as texts and one real.
struct MasterEntries {
  std::string formula, melting, boiling, density, vapour, odour, remark;
  uint8_t molmasse[6] = {};
};

// Stores a text in a slot with its own length: an entry left empty stays an
// empty text, as the form clears them.
void StoreExact(ChstRecord& record, TextSlot slot, const std::string& text) {
  std::size_t n = text.size() < slot.width ? text.size() : slot.width;
  record.bytes[slot.offset] = static_cast<uint8_t>(n);
  for (std::size_t i = 0; i < slot.width; ++i) {
    record.bytes[slot.offset + 1 + i] = i < n ? static_cast<uint8_t>(text[i]) : ' ';
  }
}

void ClearEntries() {
  ChstRecord& s = state.data.CurrentSubstance;
  s = ChstRecord{};
  for (TextSlot slot : {ChstRecord::kCasNr, ChstRecord::kSummenformel, ChstRecord::kSchmelzpunkt,
                        ChstRecord::kSiedepunkt, ChstRecord::kDichte, ChstRecord::kDampfdruck,
                        ChstRecord::kGeruchsschwelle, ChstRecord::kBemerkung}) {
    StoreExact(s, slot, "");
  }
  SetMolmasse(s, 0);
  state.data.CurrentNames = BlankNames();
}

// Esc and ^Q leave the form; the other ways of ending a page go on.
bool PageAborted() {
  return static_cast<int8_t>(forms::state.ReadExitCode) > 0;
}

bool CasPage() {
  platform::ConClrScr();
  screen::SayAt(15, 3, kPage1Top);
  screen::SayAt(15, 4, kPage1Title);
  screen::SayAt(15, 5, kPage1Bottom);
  screen::SayAt(10, 8, "Dieses Unterprogramm druckt auf dem Drucker ein");
  screen::SayAt(10, 9, "Update-formular aus.");
  screen::SayAt(10, 11, kNeedCas);
  screen::SayAt(10, 12, "neu aufzunehmenden Substanz");
  ClearEntries();
  CasEntry entry = ReadCasNumber(18);
  if (entry.aborted) return false;
  if (!chemistry::CasCheckDigit(entry.cas)) {
    screen::SayAt(15, 14, "CAS-Nummer ist fehlerhaft");
    screen::PaintAttr(10, 14, 35, 4, 15);
    screen::WaitKey();
    return false;
  }
  StoreExact(state.data.CurrentSubstance, ChstRecord::kCasNr, entry.cas);
  return true;
}

bool MasterDataPage() {
  platform::ConClrScr();
  screen::SayAt(20, 3, "Bitte nur die noch NICHT in der Datenbank");
  screen::SayAt(20, 4, "vorhandenen Daten eingeben.");
  screen::PaintAttr(39, 3, 5, 12, 1);
  screen::SayAt(1, 8, "CAS-Nr : " + std::string(CasNr(state.data.CurrentSubstance)));

  MasterEntries e;
  forms::SayGet(1, 10, "Summenformel ", &e.formula, forms::kString, 20);
  forms::PICTURE("@!");
  forms::SetBeforeEdit(UpdateFormHelp);
  forms::SayGet(40, 10, "Molmasse ", e.molmasse, forms::kReal, 6, 2);
  forms::SetBeforeEdit(UpdateFormHelp);
  forms::SayGet(1, 12, kMeltingLabel, &e.melting, forms::kString, 8);
  forms::SetBeforeEdit(UpdateFormHelp);
  forms::SayGet(40, 12, kBoilingLabel, &e.boiling, forms::kString, 8);
  forms::SetBeforeEdit(UpdateFormHelp);
  forms::SayGet(1, 14, "Dichte g/ml ", &e.density, forms::kString, 6);
  forms::SetBeforeEdit(UpdateFormHelp);
  forms::SayGet(1, 16, kVapourLabel, &e.vapour, forms::kString, 40);
  forms::SetBeforeEdit(UpdateFormHelp);
  forms::SayGet(1, 18, "Geruchsschwelle mg/m^3 ", &e.odour, forms::kString, 15);
  forms::SetBeforeEdit(UpdateFormHelp);
  forms::SayGet(1, 20, "Bemerkung ", &e.remark, forms::kString, 150);
  forms::SetBeforeEdit(UpdateFormHelp);
  forms::ReadGets();
  if (PageAborted()) return false;

  ChstRecord& s = state.data.CurrentSubstance;
  StoreExact(s, ChstRecord::kSummenformel, e.formula);
  for (int i = 0; i < 6; ++i) s.bytes[ChstRecord::kMolmasse + i] = e.molmasse[i];
  StoreExact(s, ChstRecord::kSchmelzpunkt, e.melting);
  StoreExact(s, ChstRecord::kSiedepunkt, e.boiling);
  StoreExact(s, ChstRecord::kDichte, e.density);
  StoreExact(s, ChstRecord::kDampfdruck, e.vapour);
  StoreExact(s, ChstRecord::kGeruchsschwelle, e.odour);
  StoreExact(s, ChstRecord::kBemerkung, e.remark);
  return true;
}

bool NamesPage() {
  platform::ConClrScr();
  screen::SayAt(15, 3, "Bitte die noch NICHT eingegebenen Trivialnamen");
  screen::SayAt(15, 4, kNamesHeading);
  for (int k = 1; k <= kMaxNames; ++k) {
    std::string label = "Name " + std::to_string(k);
    if (k < 10) label += ' ';
    forms::SayGet(5, 5 + k, label, &state.data.CurrentNames[k - 1], forms::kString, kNameLength);
  }
  forms::ReadGets();
  return !PageAborted();
}
}  // namespace

void UpdateFormHelp() {
  int k = forms::state.SGCurrentField;
  if (k >= 1 && k <= 8) screen::SayAt(10, 23, kHelpLines[k - 1]);
  screen::PaintAttr(10, 23, 52, state.KeyFg, state.KeyBg);
}

void UpdateForm() {
  if (!CasPage() || !MasterDataPage() || !NamesPage()) return;
  platform::ConClrScr();
  if (!AskPrinterReady()) return;
  screen::ClearEol(1, 12);
  screen::SayAt(10, 12, "Formular wird ausgedruckt");
  PrintLines(UpdateFormLines(), "UpdateForm", JobTitle(cp437("Korrektur/Ergänzung")));
}

}  // namespace app
