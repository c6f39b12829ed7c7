// The layout check at opening: the fields of a data file against the record
// layout the program reads it with, so that a file with its fields in
// another order or with texts of other widths is refused instead of shown as
// garbage.
#pragma once

#include <span>
#include <string>

#include "app/layout.h"
#include "dbf/dbf.h"

namespace app {

// The first difference between the fields of the open file and the layout,
// as a text that names the file, the field, what it holds and what is
// expected (CP437); empty when they agree. Names are not compared: other
// programs name the fields as they like. A text field must have the
// layout's width; the number field (the molar mass) matches N or F of any
// width with at least one decimal.
std::string LayoutMismatch(const dbf::WorkArea& area, std::span<const FieldLayout> layout);

// Halts with code 211 on a mismatch in the current work area.
void CheckLayout(std::span<const FieldLayout> layout);

}  // namespace app
