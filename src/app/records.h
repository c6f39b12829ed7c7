// The substance records as the program holds them: the typed record buffers
// of CHST.DBF (master data, one record per substance) and CHTR.DBF (one
// trivial name per record), the key functions of their index files, the
// 11-character CAS form, and the working copy that the screens and printouts
// show (CurrentSubstance, CurrentNames) with the list of found numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/layout.h"

namespace app {

inline constexpr int kCasLength = 11;   // "  7732-18-5"
inline constexpr int kNameLength = 60;  // one trivial name
inline constexpr int kMaxNames = 15;    // names held per substance
inline constexpr int kFoundSlots = 30;  // FoundCas and ResultList entries

// A text slot of a typed record buffer: one length byte at `offset`, then
// `width` characters.
struct TextSlot {
  uint16_t offset;
  uint8_t width;
};

// The slot of text field k of a layout.
constexpr TextSlot SlotOf(std::span<const FieldLayout> fields, std::size_t k) {
  return {static_cast<uint16_t>(BufferOffset(fields, k)), fields[k].width};
}

// Work area 1: one substance. The data-file layer fills the buffer: the
// deleted flag, then each field of CHST.DBF in file order.
struct ChstRecord {
  static constexpr std::size_t kSize = BufferSize(kChstLayout);
  static constexpr TextSlot kCasNr = SlotOf(kChstLayout, kChstCasNr);
  static constexpr TextSlot kSummenformel = SlotOf(kChstLayout, kChstSummenformel);
  static constexpr uint16_t kMolmasse = BufferOffset(kChstLayout, kChstMolmasse);  // 6-byte real
  static constexpr TextSlot kSchmelzpunkt = SlotOf(kChstLayout, kChstSchmelzpunkt);
  static constexpr TextSlot kSiedepunkt = SlotOf(kChstLayout, kChstSiedepunkt);
  static constexpr TextSlot kDichte = SlotOf(kChstLayout, kChstDichte);
  static constexpr TextSlot kDampfdruck = SlotOf(kChstLayout, kChstDampfdruck);
  static constexpr TextSlot kGeruchsschwelle = SlotOf(kChstLayout, kChstGeruchsschwelle);
  static constexpr TextSlot kBemerkung = SlotOf(kChstLayout, kChstBemerkung);
  uint8_t bytes[kSize] = {};
};

// Work area 2: one trivial name.
struct ChtrRecord {
  static constexpr std::size_t kSize = BufferSize(kChtrLayout);
  static constexpr TextSlot kCasNr = SlotOf(kChtrLayout, kChtrCasNr);
  static constexpr TextSlot kName = SlotOf(kChtrLayout, kChtrName);
  uint8_t bytes[kSize] = {};
};

static_assert(ChstRecord::kSize == 273 && ChtrRecord::kSize == 74);
static_assert(ChstRecord::kCasNr.width == kCasLength && ChtrRecord::kCasNr.width == kCasLength &&
              ChtrRecord::kName.width == kNameLength);
static_assert(kChstLayout[kChstMolmasse].type == 'N' && kChstLayout[kChstMolmasse].decimals > 0);
static_assert(ChstRecord::kBemerkung.offset + 1 + ChstRecord::kBemerkung.width ==
              ChstRecord::kSize);
static_assert(ChtrRecord::kName.offset + 1 + ChtrRecord::kName.width == ChtrRecord::kSize);

// The characters of a text slot: as many as its length byte says, never more
// than its width.
std::string_view SlotText(const uint8_t* buffer, TextSlot slot);
// Stores text cut or padded with blanks to the slot's width.
void SetSlotText(uint8_t* buffer, TextSlot slot, std::string_view text);

inline std::string_view CasNr(const ChstRecord& r) {
  return SlotText(r.bytes, ChstRecord::kCasNr);
}
inline std::string_view Summenformel(const ChstRecord& r) {
  return SlotText(r.bytes, ChstRecord::kSummenformel);
}
inline std::string_view Schmelzpunkt(const ChstRecord& r) {
  return SlotText(r.bytes, ChstRecord::kSchmelzpunkt);
}
inline std::string_view Siedepunkt(const ChstRecord& r) {
  return SlotText(r.bytes, ChstRecord::kSiedepunkt);
}
inline std::string_view Dichte(const ChstRecord& r) {
  return SlotText(r.bytes, ChstRecord::kDichte);
}
inline std::string_view Dampfdruck(const ChstRecord& r) {
  return SlotText(r.bytes, ChstRecord::kDampfdruck);
}
inline std::string_view Geruchsschwelle(const ChstRecord& r) {
  return SlotText(r.bytes, ChstRecord::kGeruchsschwelle);
}
inline std::string_view Bemerkung(const ChstRecord& r) {
  return SlotText(r.bytes, ChstRecord::kBemerkung);
}
double Molmasse(const ChstRecord& r);
// The remark shows in lines of 50 characters under each other: line k
// (0, 1, 2) of it, empty past its end.
inline constexpr int kRemarkLines = 3;
inline constexpr std::size_t kRemarkLineWidth = 50;
inline std::string_view RemarkLine(std::string_view remark, int line) {
  std::size_t from = static_cast<std::size_t>(line) * kRemarkLineWidth;
  return from < remark.size() ? remark.substr(from, kRemarkLineWidth) : std::string_view();
}
void SetMolmasse(ChstRecord& r, double value);
inline std::string_view CasNr(const ChtrRecord& r) {
  return SlotText(r.bytes, ChtrRecord::kCasNr);
}
inline std::string_view Name(const ChtrRecord& r) {
  return SlotText(r.bytes, ChtrRecord::kName);
}

// A blank master-data record: every text all blanks, molar mass 0.
ChstRecord BlankChstRecord();

// The CAS number in its 11-character form: the first part right-aligned with
// blanks in six places, then "-", the two-digit middle part, "-" and the
// check digit. firstPart is trimmed of trailing blanks; rest is the five
// characters "-NN-N" as typed.
std::string CasText(std::string_view firstPart, std::string_view rest);

// The trivial names of one substance: kMaxNames texts of kNameLength
// characters, unused entries all blanks.
using NameList = std::array<std::string, kMaxNames>;
NameList BlankNames();

// One loaded search result.
struct ResultEntry {
  ChstRecord record;
  NameList names;
};
// The loaded results of one search (entry i - 1 holds result i).
using ResultList = std::array<ResultEntry, kFoundSlots>;

// The application's substance data (in the application's state).
struct SubstanceData {
  ChstRecord chst;  // the record buffer of work area 1
  ChtrRecord chtr;  // the record buffer of work area 2
  // What the names screen, the master-data screen and the printout show.
  ChstRecord CurrentSubstance;
  NameList CurrentNames;
  // The CAS numbers a search found, 1-based in the searches' terms: entry
  // i - 1 holds number i. Unused entries hold 11 blanks.
  std::array<std::string, kFoundSlots> FoundCas;
  // The result memory of the search in progress; none between searches.
  std::unique_ptr<ResultList> Results;
};

// Empties the working copy, the found list and both record buffers.
void StartSubstanceData();
// Sets every FoundCas entry to 11 blanks.
void ClearFoundCas();

// Key functions of CHST.IND and CHTR.IND: the CasNr of the record in the
// buffer, all 11 characters.
std::string ChstKey();
std::string ChtrKey();
// Tells the index layer where these keys lie in the stored records, so that
// a build takes them from there instead of loading every record.
void RegisterKeyPlaces();

}  // namespace app
