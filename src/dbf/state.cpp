// The layer's state, its start and its shutdown step at program end.
#include "dbf/dbf.h"
#include "dbf/internal.h"
#include "platform/system.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"

namespace dbf {

DbfState state;

void Start() {
  // A second start (tests start the layer afresh) lets go of what the first
  // one still held, without reporting anything.
  for (int slot = 1; slot <= kAreaSlots; ++slot) {
    if (state.WorkAreaTable[slot]) DiscardArea(slot);
  }
  state = DbfState{};

  runtime::DataHooks& hooks = runtime::state.registry.data;
  hooks.RecNo = &RecNo;
  hooks.RecCount = &RecCount;
  hooks.GO = &GO;
  hooks.DbfName = &DbfName;
  hooks.RecordVisible = &RecordVisible;
  hooks.EveryRecordVisible = &EveryRecordVisible;
  hooks.SpinnerStep = &SpinnerStep;
  hooks.StoredRecords = &StoredRecords;
  runtime::state.registry.DataLayerPresent = true;

  platform::AddExitHandler(&Shutdown);
}

void Shutdown() {
  // Runs inside the exit chain, possibly after a halt: a file that does not
  // close must not start a second halt, and the remaining files still close.
  runtime::WithoutHalt([] {
    uint8_t saved = runtime::state.registry.CurrentArea;
    for (int slot = kSelectable + 1; slot <= kAreaSlots; ++slot) {
      runtime::state.registry.CurrentArea = static_cast<uint8_t>(slot);
      CloseArea();
    }
    runtime::state.registry.CurrentArea = saved;
    CloseDatabases();
  });
}

}  // namespace dbf
