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
  if (IsNumber(type)) s += ',' + std::to_string(decimals);
  return s;
}

// What the layout asks of a field: a text of its width, or a number with
// decimals of any width.
std::string Expected(const FieldLayout& l) {
  if (l.type == 'C') return Shape(l.type, l.width, 0);
  return "N mit Nachkommastellen";
}

bool Agrees(const dbf::FieldDescriptor& f, const FieldLayout& l) {
  if (l.type == 'C') return f.Type == 'C' && f.Length == l.width;
  // The record buffer holds a 6-byte real for a number with decimals,
  // whatever width the writer gave it.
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
           Shape(f.Type, f.Length, f.DecimalCount) + ", erwartet " + Expected(l) + " (" + l.name +
           ")";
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
