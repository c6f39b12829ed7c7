#include "app/printouts.h"

#include "app/appstate.h"
#include "app/database.h"
#include "app/records.h"
#include "app/results.h"
#include "app/substances.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "windows/windows.h"

namespace app {

namespace {
constexpr auto kNotReady = cp437("Drucker nicht bereit. Zurück (J/N)");
// The last line of a printout, the one that holds no data.
constexpr std::string_view kFormFeed = "\x0C";

constexpr auto kSheetTop = cp437("                  ┌──────────────────────────────────┐");
constexpr auto kSheetTitle = cp437("                  │   V O R E L I S - Trivialnamen   │");
constexpr auto kSheetBottom = cp437("                  └──────────────────────────────────┘");
constexpr auto kFormTitle = cp437("                  │  VORELIS - Korrektur/Ergänzung   │");

constexpr auto kDegreeSiede = cp437("°C    Siedepunkt: ");
constexpr auto kDegreeDichte = cp437("°C   Dichte: ");
constexpr auto kDampfdruck = cp437("     Dampfdruck [mbar(°C)]: ");
constexpr auto kFactor = cp437("       Rechenfaktor (20°C) ppm -> mg/m3: ");
constexpr auto kFormSiede = cp437("°C    Siedepunkt :");
constexpr auto kFormDichte = cp437("°C   Dichte :");
constexpr auto kFormDampfdruck = cp437("     Dampfdruck [mbar(°C)] : ");

// The form feed is the printout's own; every other line holds data.
bool HoldsData(const std::string& line) {
  return line != kFormFeed;
}

// A factor with four decimals, or blanks where a molar mass of 0 gives none.
std::string FactorText(bool valid, double value) {
  return valid ? screen::RealToStr(value, 7, 4) : std::string(7, ' ');
}

}  // namespace

bool AskPrinterReady() {
  while (!screen::PrinterReady(1)) {
    windows::SetBoxColors(state.AlertFg, state.AlertBg, state.AlertFg, state.AlertBg);
    uint8_t answer = windows::CENTERTEXT(kNotReady, "JN\x1B");
    if (answer == 'J' || answer == 27) return false;
  }
  return true;
}

std::vector<std::string> SheetLines() {
  const ChstRecord& s = state.data.CurrentSubstance;
  ConversionFactors f = Factors(Molmasse(s));
  std::vector<std::string> lines;
  lines.push_back(std::string(65, ' ') + state.TodayText);
  lines.push_back(kSheetTop);
  lines.push_back(kSheetTitle);
  lines.push_back(kSheetBottom);
  lines.push_back("");
  lines.push_back("            Nutzer : " + state.UserName);
  lines.push_back("");
  lines.push_back("");
  lines.push_back("     CAS - Nummer " + std::string(CasNr(s)));
  lines.push_back("");
  for (const std::string& name : state.data.CurrentNames) lines.push_back("     " + name);
  lines.push_back("");
  lines.push_back("     Summenformel: " + std::string(Summenformel(s)) +
                  "     Molmasse: " + screen::RealToStr(Molmasse(s), 6, 2));
  lines.push_back("");
  lines.push_back("     Schmelzpunkt: " + screen::TrimRight(Schmelzpunkt(s)) + kDegreeSiede +
                  screen::TrimRight(Siedepunkt(s)) + kDegreeDichte + std::string(Dichte(s)) +
                  "g/ml");
  lines.push_back("");
  lines.push_back(kDampfdruck + Dampfdruck(s));
  lines.push_back("");
  lines.push_back("     Geruchsschwelle: " + screen::TrimRight(Geruchsschwelle(s)) + " mg/m3");
  lines.push_back("");
  lines.push_back(kFactor + FactorText(f.valid, f.ppmToMgPerM3) +
                  "    mg/m3 -> ppm: " + FactorText(f.valid, f.mgPerM3ToPpm));
  lines.push_back("");
  for (int line = 0; line < kRemarkLines; ++line)
    lines.push_back("     " + std::string(RemarkLine(Bemerkung(s), line)));
  lines.push_back(std::string(kFormFeed));
  return lines;
}

std::vector<std::string> UpdateFormLines() {
  const ChstRecord& s = state.data.CurrentSubstance;
  std::vector<std::string> lines;
  lines.push_back("      An");
  lines.push_back("");
  lines.push_back("      " + state.RecipientLines[0]);
  lines.push_back("");
  lines.push_back("      " + state.RecipientLines[1]);
  lines.push_back("");
  lines.push_back("      " + state.RecipientLines[2]);
  lines.insert(lines.end(), 3, "");
  lines.push_back(kSheetTop);
  lines.push_back(kFormTitle);
  lines.push_back(kSheetBottom);
  lines.push_back("");
  lines.push_back("       Nutzer : " + state.UserName);
  lines.insert(lines.end(), 5, "");
  lines.push_back("     CAS - Nummer " + std::string(CasNr(s)));
  lines.push_back("");
  for (int k = 1; k <= kMaxNames; ++k) {
    lines.push_back("     " + std::to_string(k) + "  " + state.data.CurrentNames[k - 1]);
  }
  lines.push_back("");
  lines.push_back("     Summenformel : " + std::string(Summenformel(s)) +
                  "     Molmasse : " + screen::RealToStr(Molmasse(s), 6, 2));
  lines.push_back("");
  lines.push_back("     Schmelzpunkt :" + screen::TrimRight(Schmelzpunkt(s)) + kFormSiede +
                  screen::TrimRight(Siedepunkt(s)) + kFormDichte + std::string(Dichte(s)) + "g/ml");
  lines.push_back("");
  lines.push_back(kFormDampfdruck + Dampfdruck(s));
  lines.push_back("");
  lines.push_back("     Geruchsschwelle : " + screen::TrimRight(Geruchsschwelle(s)) + " mg/m3");
  lines.push_back("");
  for (int line = 0; line < kRemarkLines; ++line)
    lines.push_back("     " + std::string(RemarkLine(Bemerkung(s), line)));
  lines.push_back(std::string(kFormFeed));
  return lines;
}

std::string JobTitle(std::string_view what) {
  std::string cas = screen::TrimLeft(CasNr(state.data.CurrentSubstance));
  std::string title = "VORELIS";
  for (std::string_view part : {what, std::string_view(cas)})
    if (!part.empty()) title.append(" ").append(part);
  return title;
}

void PrintLines(const std::vector<std::string>& lines, const char* operation,
                std::string_view title) {
  platform::PresentScreenNow();  // the screen shows while the printout goes out
  int code = platform::PrinterBegin(title);
  for (std::size_t i = 0; code == 0 && i < lines.size(); ++i) {
    code = HoldsData(lines[i]) ? platform::PrinterWriteText(lines[i])
                               : platform::PrinterWrite(lines[i]);
    if (code == 0) code = platform::PrinterWrite("\r\n");
  }
  int endCode = platform::PrinterEnd();
  if (code == 0) code = endCode;
  if (code != 0) {
    // A spooler that refused the job says why, in its own words.
    const std::string& refusal = platform::PrinterRefusal();
    runtime::RaiseError(static_cast<uint16_t>(code), std::string("Fehler beim Schreiben auf LPT1") +
                                                         (refusal.empty() ? "" : ": " + refusal) +
                                                         " [" + operation + "]");
  }
}

void PrintSheet() {
  if (!AskPrinterReady()) return;
  screen::ClearEol(1, 24);
  PrintLines(SheetLines(), "PrintSheet", JobTitle(""));
}

std::string PrintoutUtf8(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += platform::PrinterBytes(line, HoldsData(line), true);
    text += platform::PrinterBytes("\r\n", false, true);
  }
  return text;
}

std::string SheetUtf8(const std::string& cas) {
  if (!FindSubstance(cas)) return {};
  // A service runs for days: its sheets bear the day they are asked for.
  platform::Date today = platform::Today();
  state.TodayText = DateText(today.day, today.month, today.year);
  return PrintoutUtf8(SheetLines());
}

}  // namespace app
