// The dead ends of the searches in the program's words (CP437), the same on
// the screens, in the queries and in the service.
#pragma once

#include <string>

#include "platform/cp437.h"

namespace app {

inline constexpr auto kCasFaulty = cp437("CAS - Nummer ist fehlerhaft");
inline constexpr auto kFormulaNotFound =
    cp437("Diese Summenformel wurde in der Datenbank nicht gefunden");
inline constexpr auto kFragmentsNotFound =
    cp437("Diese Fragmente wurden in der Datenbank nicht gefunden");
inline constexpr auto kNoFirstFragment = cp437("Kein erstes Suchkriterium eingegeben");

// cas as the screen shows it, in its 11-character form.
inline std::string CasNotFound(const std::string& cas) {
  return cp437("CAS-Nummer ") + cas + cp437(" wurde nicht gefunden");
}

}  // namespace app
