#include "app/layout_check.h"

#include "platform/cp437.h"
#include "runtime/errors.h"

namespace app {

namespace {

bool IsNumber(char type) {
  return type == 'N' || type == 'F';
}

// "C 20" or "N 10,3".
std::string Shape(char type, unsigned width, unsigned decimals) {
  std::string s = std::string(1, type) + " " + std::to_string(width);
  if (IsNumber(type)) s += "," + std::to_string(decimals);
  return s;
}

bool Agrees(const dbf::FieldDescriptor& f, const FieldLayout& l) {
  if (f.Length != l.width) return false;
  if (l.type == 'C') return f.Type == 'C';
  // The record buffer holds a real only for a number with decimals.
  return IsNumber(f.Type) && f.DecimalCount > 0;
}

}  // namespace

std::string LayoutMismatch(const dbf::WorkArea& area, std::span<const FieldLayout> layout) {
  const std::string file = area.FileName;
  std::size_t count = area.FieldCount;
  for (std::size_t k = 0; k < layout.size() && k < count; ++k) {
    const dbf::FieldDescriptor& f = area.Fields[k];
    const FieldLayout& l = layout[k];
    if (Agrees(f, l)) continue;
    return file + ": Feld " + std::to_string(k + 1) + " (" + f.FieldName + cp437(") enthält ") +
           Shape(f.Type, f.Length, f.DecimalCount) + ", erwartet " +
           Shape(l.type, l.width, l.decimals) + " (" + l.name + ")";
  }
  if (count != layout.size()) {
    return file + cp437(": ") + std::to_string(count) + " Felder, erwartet " +
           std::to_string(layout.size());
  }
  return {};
}

void CheckLayout(std::span<const FieldLayout> layout) {
  const dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (!area) return;
  std::string mismatch = LayoutMismatch(*area, layout);
  if (!mismatch.empty()) runtime::RaiseError(211, mismatch + " [USE]");
}

}  // namespace app
