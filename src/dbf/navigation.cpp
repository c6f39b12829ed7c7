// Moving the record pointer, in record order or, with a master index, in key
// order through the index layer's operations; and the status questions.
#include "dbf/dbf.h"
#include "dbf/internal.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/language.h"
#include "runtime/runtime.h"

namespace dbf {

using runtime::RaiseError;

namespace {

bool NoError() {
  return runtime::state.errors.ErrorCode == 0;
}

// An index operation returning a record number; false when it left an error.
bool IndexMove(int32_t (*op)(), int32_t& n) {
  if (!op) return false;
  n = op();
  return NoError();
}

void MoveToEnd(WorkArea& area, bool keyOrder) {
  ClearBuffer(area);
  area.RecNo = area.RecCount + 1;
  area.AtEof = true;
  if (keyOrder) IndexCall(runtime::state.registry.index.IndexSync);
}

bool Read(WorkArea& area, int32_t n) {
  if (!GetDbfRecord(area, n)) return false;
  UnpackRecord(area);
  return true;
}

}  // namespace

bool KeyOrder() {
  return runtime::state.registry.IndexLayerPresent && runtime::state.registry.index.IndexActive &&
         runtime::state.registry.index.IndexActive();
}

bool IndexCall(void (*op)()) {
  if (op) op();
  return NoError();
}

void GoTop() {
  runtime::state.errors.ErrorCode = 0;
  if (CheckOpen("GoTop")) return;
  WorkArea& area = *CurrentWorkArea();
  if (area.RecCount <= 0) return;
  bool keyOrder = KeyOrder();
  int32_t n = 1;
  if (keyOrder && !IndexMove(runtime::state.registry.index.IndexFirst, n)) return;
  if (!Read(area, n)) return;
  while (!RecordVisible() && !area.AtEof && NoError()) {
    if (keyOrder) {
      if (!IndexMove(runtime::state.registry.index.IndexNext, n)) return;
      if (runtime::state.registry.index.IndexEof && runtime::state.registry.index.IndexEof())
        n = area.RecCount + 1;
    } else {
      ++n;
    }
    if (n <= area.RecCount) {
      if (!Read(area, n)) return;
    } else {
      MoveToEnd(area, keyOrder);
    }
  }
  if (keyOrder && NoError()) IndexCall(runtime::state.registry.index.SaveKeys);
}

void SKIP(int32_t n) {
  runtime::state.errors.ErrorCode = 0;
  if (CheckOpen("SKIP()")) return;
  WorkArea& area = *CurrentWorkArea();
  if (n == 0) {
    if (area.RecCount > 0 && !area.AtEof) Read(area, area.RecNo);
    return;
  }
  if (area.AtEof && n > 0) {
    RaiseError(212, "Datenbank \"" + DbfName() + "\" ist jenseits vom EOF. [SKIP]");
    return;
  }
  if (area.RecCount == 0) {
    area.AtBof = true;
    area.AtEof = true;
    RaiseError(212, "Datenbank \"" + DbfName() + "\" ist leer. [SKIP]");
    return;
  }
  if (area.AtBof && n < 0) return;

  area.AtBof = false;
  area.AtEof = false;
  bool keyOrder = KeyOrder();
  int32_t moved = 0;
  bool hitEnd = false;
  while (moved != n && !hitEnd) {
    int32_t m = 0;
    if (n > 0) {
      if (keyOrder) {
        if (!IndexMove(runtime::state.registry.index.IndexNext, m)) return;
        hitEnd = m == area.RecNo;
      } else {
        m = area.RecNo + 1;
        if (m > area.RecCount) {
          hitEnd = true;
          m = area.RecCount;
        }
      }
    } else {
      if (keyOrder) {
        if (!IndexMove(runtime::state.registry.index.IndexPrev, m)) return;
        hitEnd = m == area.RecNo;
      } else {
        m = area.RecNo - 1;
        if (m <= 0) {
          hitEnd = true;
          m = 1;
        }
      }
    }
    if (!Read(area, m)) return;
    if (RecordVisible()) moved += n > 0 ? 1 : -1;
  }
  if (hitEnd && n > 0) {
    area.RecNo = area.RecCount + 1;
    area.AtEof = true;
    ClearBuffer(area);
    if (keyOrder && !IndexCall(runtime::state.registry.index.IndexSync)) return;
  }
  if (hitEnd && n < 0) {
    GoTop();
    if (!NoError()) return;
    area.AtBof = true;
    if (keyOrder && !IndexCall(runtime::state.registry.index.SetIndexBof)) return;
  }
  if (keyOrder) IndexCall(runtime::state.registry.index.SaveKeys);
}

void GO(int32_t n) {
  runtime::state.errors.ErrorCode = 0;
  if (CheckOpen("GO")) return;
  WorkArea& area = *CurrentWorkArea();
  if (n > area.RecCount) {
    area.RecNo = area.RecCount + 1;
    area.AtEof = true;
    ClearBuffer(area);
  } else {
    // Below 1 this raises the invalid-record error with its text, so that a
    // halt shows what went wrong.
    Read(area, n);
  }
}

bool dEOF() {
  if (CheckOpen("dEOF")) return true;
  if (KeyOrder() && runtime::state.registry.index.IndexEof)
    return runtime::state.registry.index.IndexEof();
  return CurrentWorkArea()->AtEof;
}

int32_t RecNo() {
  if (CheckOpen("RecNo")) return 0;
  return CurrentWorkArea()->RecNo;
}

int32_t RecCount() {
  if (CheckOpen("RecCount")) return 0;
  return CurrentWorkArea()->RecCount;
}

std::string LUpdate() {
  if (CheckOpen("LUpdate")) return std::string();
  const WorkArea& area = *CurrentWorkArea();
  // mm/dd/yy back into a stored date, with the full year for Century.
  const std::string& d = area.LastUpdate;
  int year = area.LastUpdateYear;
  std::string stored = std::to_string(year / 1000 % 10) + std::to_string(year / 100 % 10) +
                       d.substr(6, 2) + d.substr(0, 2) + d.substr(3, 2);
  return DateText(stored.data(), stored.size());
}

}  // namespace dbf
