// The readers of typed formulas and CAS numbers. Whatever is typed, a formula
// that is read gives a stored form that passes the stored check and reads
// back as itself, and a refused one gives a message without a control byte;
// a CAS number that is read has the 11-character form and a right check
// digit.
#include <cstdlib>
#include <string>

#include "chemistry/chemistry.h"

namespace {

bool HasControlByte(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

void CheckReading(const chemistry::Reading& r) {
  if (r.stored.empty() == r.problem.empty() || HasControlByte(r.problem)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  chemistry::Reading formula = chemistry::StoredFormula(typed);
  CheckReading(formula);
  if (!formula.stored.empty() &&
      (!chemistry::FormulaProblem(formula.stored).empty() ||
       chemistry::StoredFormula(formula.stored).stored != formula.stored))
    std::abort();
  if (HasControlByte(chemistry::FormulaProblem(typed))) std::abort();
  chemistry::Reading cas = chemistry::CasForm(typed);
  CheckReading(cas);
  if (!cas.stored.empty() &&
      (cas.stored.size() != chemistry::kCasWidth || !chemistry::CasCheckDigit(cas.stored) ||
       chemistry::CasForm(cas.stored).stored != cas.stored))
    std::abort();
  return 0;
}
