// Helpers shared by the files of the data-file layer; not for other layers.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/dbf.h"

namespace dbf {

// Lets go of the file, the header data and the record of a slot without
// touching the error state (for failed opens and a fresh start).
void DiscardArea(int slot);
// Closes the file and frees the header data; returns the platform's code.
int ReleaseFile(WorkArea& area);
// Maps the open file for record reads when it can (state.UseMapping); undone
// by UnmapFile, which ReleaseFile calls.
void MapFile(WorkArea& area);
void UnmapFile(WorkArea& area);
// Fills the typed buffer with blank values (ClearRecord without its check).
void ClearBuffer(WorkArea& area);
// True when the index layer is present and the current area has a master index.
bool KeyOrder();
// The operations of the index layer; each returns false when it left an error.
bool IndexCall(void (*op)());

std::string Decimal(long long value);

}  // namespace dbf
