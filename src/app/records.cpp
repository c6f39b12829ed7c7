#include "app/records.h"

#include <algorithm>
#include <cstring>

#include "app/appstate.h"
#include "dbf/dbf.h"
#include "index/index.h"

namespace app {

std::string_view SlotText(const uint8_t* buffer, TextSlot slot) {
  std::size_t length = std::min<std::size_t>(buffer[slot.offset], slot.width);
  return {reinterpret_cast<const char*>(buffer + slot.offset + 1), length};
}

void SetSlotText(uint8_t* buffer, TextSlot slot, std::string_view text) {
  buffer[slot.offset] = slot.width;
  std::size_t n = std::min<std::size_t>(text.size(), slot.width);
  if (n > 0) std::memcpy(buffer + slot.offset + 1, text.data(), n);  // an empty view may be null
  std::memset(buffer + slot.offset + 1 + n, ' ', slot.width - n);
}

double Molmasse(const ChstRecord& r) {
  return dbf::LoadReal6(r.bytes + ChstRecord::kMolmasse);
}

void SetMolmasse(ChstRecord& r, double value) {
  dbf::StoreReal6(r.bytes + ChstRecord::kMolmasse, value);
}

ChstRecord BlankChstRecord() {
  ChstRecord r;
  for (TextSlot slot : {ChstRecord::kCasNr, ChstRecord::kSummenformel, ChstRecord::kSchmelzpunkt,
                        ChstRecord::kSiedepunkt, ChstRecord::kDichte, ChstRecord::kDampfdruck,
                        ChstRecord::kGeruchsschwelle, ChstRecord::kBemerkung}) {
    SetSlotText(r.bytes, slot, {});
  }
  return r;
}

std::string CasText(std::string_view firstPart, std::string_view rest) {
  std::size_t end = firstPart.find_last_not_of(' ');
  firstPart = end == std::string_view::npos ? std::string_view{} : firstPart.substr(0, end + 1);
  firstPart = firstPart.substr(0, 6);
  std::string cas(6 - firstPart.size(), ' ');
  cas += firstPart;
  cas += rest.substr(0, 5);
  cas.resize(kCasLength, ' ');
  return cas;
}

NameList BlankNames() {
  NameList names;
  names.fill(std::string(kNameLength, ' '));
  return names;
}

void ClearFoundCas() {
  state.data.FoundCas.fill(std::string(kCasLength, ' '));
}

void StartSubstanceData() {
  state.data.chst = BlankChstRecord();
  state.data.chtr = ChtrRecord{};
  SetSlotText(state.data.chtr.bytes, ChtrRecord::kCasNr, {});
  SetSlotText(state.data.chtr.bytes, ChtrRecord::kName, {});
  state.data.CurrentSubstance = BlankChstRecord();
  state.data.CurrentNames = BlankNames();
  ClearFoundCas();
  state.data.Results.reset();
}

std::string ChstKey() {
  return std::string(CasNr(state.data.chst));
}

std::string ChtrKey() {
  return std::string(CasNr(state.data.chtr));
}

namespace {

// The CAS number of a typed buffer is its first field, a text field, when
// the data-file layer filled the buffer from a file whose first field is
// one: then its characters are the stored ones of that field.
static_assert(ChstRecord::kCasNr.offset == 1 && ChtrRecord::kCasNr.offset == 1);
bool CasPlace(const uint8_t* buffer, idx::KeyPlace& place) {
  const dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (!area || area->RecordBuffer != buffer || area->FieldCount < 1) return false;
  const dbf::FieldDescriptor& field = area->Fields[0];
  if (field.Type != 'C') return false;
  place.offset = field.Offset;
  place.length = std::min<std::size_t>(field.Length, kCasLength);
  return true;
}

bool ChstKeyPlace(idx::KeyPlace& place) {
  return CasPlace(state.data.chst.bytes, place);
}
bool ChtrKeyPlace(idx::KeyPlace& place) {
  return CasPlace(state.data.chtr.bytes, place);
}

}  // namespace

void RegisterKeyPlaces() {
  idx::SetKeyPlace(ChstKey, ChstKeyPlace);
  idx::SetKeyPlace(ChtrKey, ChtrKeyPlace);
}

}  // namespace app
