// Work areas: selecting one, opening a file in it with USE, closing.
#include <cstring>

#include "dbf/dbf.h"
#include "dbf/internal.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/runtime.h"

namespace dbf {

using runtime::RaiseError;

namespace {

// Blanks stripped at both ends, one blank appended, runs of blanks made one.
std::string NormaliseBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (out.empty() || out.back() != ' ') out += ' ';
  if (out == " ") out.clear();
  return out;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool OtherAreaHas(int self, std::string WorkArea::*field, const std::string& value) {
  for (int slot = 1; slot <= kSelectable; ++slot) {
    const WorkArea* other = state.WorkAreaTable[slot].get();
    if (slot != self && other && other->*field == value) return true;
  }
  return false;
}

std::string ClosedAreaText(const std::string& op) {
  return cp437("Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. [") + op +
         "]  WorkArea = " + Decimal(runtime::state.registry.CurrentArea);
}

}  // namespace

std::string Decimal(long long value) {
  return std::to_string(value);
}

WorkArea* CurrentWorkArea() {
  uint8_t n = runtime::state.registry.CurrentArea;
  return n >= 1 && n <= kAreaSlots ? state.WorkAreaTable[n].get() : nullptr;
}

bool CheckOpen(const std::string& operation) {
  if (CurrentWorkArea()) return false;
  RaiseError(215, ClosedAreaText(operation));
  return true;
}

void Select(int area) {
  runtime::state.errors.ErrorCode = 0;
  if (area >= 1 && area <= kSelectable) {
    runtime::state.registry.CurrentArea = static_cast<uint8_t>(area);
    return;
  }
  if (area == 0) {
    for (int slot = 1; slot <= kSelectable; ++slot) {
      if (!state.WorkAreaTable[slot]) {
        runtime::state.registry.CurrentArea = static_cast<uint8_t>(slot);
        return;
      }
    }
    RaiseError(220, "Kein Arbeitsbereich frei [Select(0)]");
    return;
  }
  RaiseError(220, cp437("Ungültiger Arbeitsbereich = [Select(") + Decimal(area) + ")]");
}

uint32_t TypedRecordSize(const FieldDescriptor* fields, int count) {
  uint32_t size = 1;
  for (int i = 0; i < count; ++i) {
    const FieldDescriptor& f = fields[i];
    switch (f.Type) {
      case 'C':
        size += uint32_t(f.Length) + 1;
        break;
      case 'D':
        size += uint32_t(f.Length) + 3;
        break;
      case 'N':
      case 'F':
        size += f.DecimalCount > 0 ? 6 : 4;
        break;
      case 'M':
        size += 4;
        break;
      case 'L':
        size += 1;
        break;
    }
  }
  return size;
}

int ReleaseFile(WorkArea& area) {
  UnmapFile(area);
  int code = area.File.fd >= 0 ? platform::CloseFile(area.File) : 0;
  area.RawRecord.reset();
  area.Fields.reset();
  area.FieldCount = 0;
  area.Status = 0;
  return code;
}

void DiscardArea(int slot) {
  platform::Block<WorkArea>& area = state.WorkAreaTable[slot];
  if (!area) return;
  ReleaseFile(*area);
  area.reset();
}

void CloseDbf(WorkArea& area) {
  runtime::state.errors.ErrorCode = 0;
  // The memory goes even when the close fails: the area is freed after this
  // and nothing could reach it any more.
  int code = ReleaseFile(area);
  if (code != 0) {
    RaiseError(static_cast<uint16_t>(code),
               "Datei:  " + area.FileName + " [CloseDbf(" + area.FileName + ")]");
  }
}

void CloseArea() {
  uint8_t slot = runtime::state.registry.CurrentArea;
  if (slot < 1 || slot > kAreaSlots || !state.WorkAreaTable[slot]) return;
  if (KeyOrder() && runtime::state.registry.index.CloseIndexes)
    runtime::state.registry.index.CloseIndexes();
  CloseDbf(*state.WorkAreaTable[slot]);
  state.WorkAreaTable[slot].reset();
}

void CloseDatabases() {
  runtime::state.errors.ErrorCode = 0;
  for (int slot = 1; slot <= kSelectable; ++slot) {
    runtime::state.registry.CurrentArea = static_cast<uint8_t>(slot);
    CloseArea();
  }
  runtime::state.registry.CurrentArea = 1;
}

std::string Alias() {
  WorkArea* area = CurrentWorkArea();
  return area ? area->Alias : std::string();
}

std::string DbfName() {
  WorkArea* area = CurrentWorkArea();
  return area ? area->FileName : std::string();
}

void USE(const std::string& name, void* buffer, uint16_t size) {
  runtime::state.errors.ErrorCode = 0;
  CloseArea();
  // The case of a directory matters on this system: the name part is taken in
  // upper case (the platform finds it whatever its case on disk), the
  // directory part as given.
  std::string given = NormaliseBlanks(name);
  if (given.empty()) return;
  std::string text = UpperAscii(given);

  if (text.find("LINKED LIST") != std::string::npos ||
      text.find("VIRTUAL FILE") != std::string::npos) {
    RaiseError(1101, "[USE(" + text + ",<@Buffer>,<size>)]");
    return;
  }
  if ((buffer != nullptr) != (size != 0)) {
    RaiseError(220, cp437("Puffer ist NIL oder Größe ist Null beim Öffnen von ") + text + " [USE]");
    return;
  }

  std::string alias;
  std::size_t at = text.find(" ALIAS ");
  if (at != std::string::npos) {
    alias = text.substr(at + 7, 10);
    alias = alias.substr(0, alias.find(' '));
  }

  std::size_t blank = text.find(' ');
  std::string token = text.substr(0, blank);
  std::size_t slash = token.rfind('/');
  std::string requested =
      slash == std::string::npos ? token : given.substr(0, slash + 1) + token.substr(slash + 1);
  std::string fullPath = platform::ExpandPath(requested);
  if (alias.empty()) {
    std::string dir, base, ext;
    platform::SplitPath(requested, dir, base, ext);
    alias = UpperAscii(base).substr(0, 10);
  }

  WorkArea opened;
  opened.FileName = runtime::DefaultExt(fullPath, "DBF");
  int slot = runtime::state.registry.CurrentArea;
  if (OtherAreaHas(slot, &WorkArea::FileName, opened.FileName)) {
    RaiseError(214, cp437("Datei: ") + opened.FileName + cp437(" bereits benützt. [USE]"));
    return;
  }
  if (!OpenDbf(opened)) return;

  platform::Block<WorkArea> record = platform::New<WorkArea>(std::move(opened));
  if (!record) {
    ReleaseFile(opened);
    RaiseError(217, "[USE(" + requested + ",<@Buffer>,<size>)]");
    return;
  }
  WorkArea* area = record.get();
  area->Alias = alias;
  area->Filter = nullptr;
  state.WorkAreaTable[slot] = std::move(record);

  // From here a failure leaves the slot empty again: an area without a usable
  // buffer must not stay open for the next operation to write through.
  uint32_t typedSize = TypedRecordSize(area->Fields.get(), area->FieldCount);
  if (!buffer) {
    size = static_cast<uint16_t>(typedSize);
    area->OwnBuffer = platform::NewArray<uint8_t>(size);
    if (!area->OwnBuffer) {
      DiscardArea(slot);
      RaiseError(217, "[USE(" + requested + ",NIL,0)]");
      return;
    }
    buffer = area->OwnBuffer.get();
    area->RecordBuffer = area->OwnBuffer.get();
    area->BufferSize = size;
  }
  if (typedSize != size) {
    std::string fileName = area->FileName;
    DiscardArea(slot);
    RaiseError(216, cp437("Ungleiche Puffer- und Datensatzgröße der Datenbank: ") + fileName +
                        " [USE]\n\rRecord Size=" + Decimal(typedSize) +
                        ", Buffer Size=" + Decimal(size));
    return;
  }
  area->RecordBuffer = static_cast<uint8_t*>(buffer);
  area->BufferSize = size;

  if (OtherAreaHas(slot, &WorkArea::Alias, alias)) {
    DiscardArea(slot);
    RaiseError(220, "Alias Name \"" + alias + cp437("\" bereits benützt. [USE]"));
    return;
  }

  if (area->RecCount > 0) {
    GoTop();
  } else {
    std::memset(area->RecordBuffer, 0, area->BufferSize);
    ClearBuffer(*area);
    area->AtBof = true;
    area->AtEof = true;
  }
}

}  // namespace dbf
