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

}  // namespace

std::string LayoutMismatch(const dbf::WorkArea& area, std::span<const FieldLayout> layout) {
  const std::string file = area.FileName;
  std::span<const dbf::FieldDescriptor> fields(area.Fields.get(), area.FieldCount);
  LayoutDifferences d = CompareLayout(fields, layout);
  if (!d.fields.empty()) {
    std::size_t k = d.fields.front();
    const dbf::FieldDescriptor& f = fields[k];
    const FieldLayout& l = layout[k];
    return file + ": Feld " + std::to_string(k + 1) + " (" + f.FieldName + cp437(") enthält ") +
           Shape(f.Type, f.Length, f.DecimalCount) + ", erwartet " + Expected(l) + " (" + l.name +
           ")";
  }
  if (d.count) {
    return file + cp437(": ") + std::to_string(fields.size()) + " Felder, erwartet " +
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
