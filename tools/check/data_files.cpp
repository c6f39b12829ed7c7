#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "app/layout.h"
#include "check.h"
#include "chemistry.h"
#include "text.h"

namespace check {

namespace {

constexpr int kMaxNamesPerSubstance = 15;  // the program shows no more

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Hex(int v) {
  return "0123456789ABCDEF"[v & 15];
}

// What is wrong with a stored molar mass, or nothing: it is blank, or digits
// with a decimal point, right-aligned, and not 0 (a mass not known is blank).
std::string MassProblem(std::string_view stored) {
  std::string t = dbtools::Trim(stored);
  if (t.empty()) return {};
  std::string shown = "molar mass '" + dbtools::ShowCp437(stored) + "'";
  std::size_t point = t.find('.');
  bool digits = stored.back() != ' ' && point != 0 && point != t.size() - 1;
  for (std::size_t k = 0; digits && k < t.size(); ++k)
    if (k != point && !IsDigit(t[k])) digits = false;
  if (!digits) return shown + " is not a number like 46.070";
  if (t.find_first_not_of("0.") == std::string::npos)
    return shown + " is 0 (leave the field blank when it is not known)";
  return {};
}

// The records the file holds against the count in its header, and what
// follows the last record counted: the end mark 1Ah and nothing after it.
// A file cut short has its whole records checked all the same.
void CheckExtent(Checker& c, DataFile& f) {
  const std::size_t length = f.header.recordLength;  // not 0: the layout has fields
  const std::size_t body = f.bytes.size - f.header.headerLength;
  const std::size_t whole = body / length, counted = static_cast<std::size_t>(f.header.records);
  const std::string header_counts = "the header counts " + std::to_string(counted) + " records, ";
  if (whole < counted) {
    std::size_t part = body % length;
    Report(c, f.shown, 0,
           header_counts + "the file holds " + std::to_string(whole) +
               (part > 0 ? " and " + std::to_string(part) + " bytes of the next" : ""));
    f.records = static_cast<uint32_t>(whole);
    return;
  }
  f.records = static_cast<uint32_t>(counted);
  f.usable = true;
  if (whole > counted)
    Report(c, f.shown, 0, header_counts + "the size of the file gives " + std::to_string(whole));
  const std::size_t end = f.header.headerLength + counted * length;
  const std::size_t after = f.bytes.size - end;
  const bool mark = after > 0 && f.bytes.data[end] == '\x1A';
  if (!mark) Report(c, f.shown, 0, "the end mark 1Ah after the last record is missing");
  if (const std::size_t beyond = after - mark; beyond > 0)
    Report(c, f.shown, 0,
           std::to_string(beyond) + (beyond == 1 ? " byte" : " bytes") + " after " +
               (mark ? "the end mark 1Ah" : "the last record"));
}

// True when the file can be read with the layout: its records (f.records of
// them) are then checked.
bool OpenDataFile(Checker& c, std::span<const app::FieldLayout> layout, DataFile& f) {
  if (f.found.empty()) {
    Report(c, f.shown, 0, "the file is missing");
    return false;
  }
  if (!f.error.empty()) {
    Report(c, f.shown, 0, "cannot read the file: " + f.error);
    return false;
  }
  std::string why;
  if (!dbtools::ReadDbfHeader(f.bytes.view(), f.header, why)) {
    Report(c, f.shown, 0, why);
    return false;
  }
  std::vector<std::string> layout_problems = dbtools::LayoutProblems(f.header, layout);
  for (const std::string& p : layout_problems) Report(c, f.shown, 0, p);
  if (!layout_problems.empty()) return false;
  CheckExtent(c, f);
  return true;
}

// The checks every record of both files has: its deleted flag, no control
// byte in any text field and a CAS number in the stored form. True when the
// CAS number is sound.
bool CheckRecord(Checker& c, const DataFile& f, std::span<const app::FieldLayout> layout,
                 uint32_t r) {
  const char* record = f.Record(r);
  if (record[0] == '*')
    Report(c, f.shown, r, "the record is marked deleted (VORELIS shows it all the same)");
  else if (record[0] != ' ')
    Report(c, f.shown, r, "the deleted flag is '" + dbtools::ShowCp437({record, 1}) + "'");
  for (std::size_t k = 0; k < layout.size(); ++k) {
    if (layout[k].type != 'C') continue;
    std::string_view field = f.Field(r, k);
    int control = dbtools::FirstControlByte(field);
    if (control >= 0)
      Report(c, f.shown, r,
             std::string("control byte ") + Hex(control >> 4) + Hex(control) + "h in " +
                 layout[k].name + " '" + dbtools::ShowCp437(dbtools::TrimRight(field)) + "'");
  }
  std::string problem = dbtools::StoredCasProblem(f.Key(r));
  if (problem.empty()) return true;
  Report(c, f.shown, r, problem);
  return false;
}

}  // namespace

std::string Shown(const Checker& c, const std::string& name) {
  return c.dir == "." ? name : c.dir + (c.dir.back() == '/' ? "" : "/") + name;
}

void Report(Checker& c, const std::string& file, uint64_t record, const std::string& message) {
  ++c.problems;
  if (c.progress) dbtools::EndProgress(*c.progress);
  if (record > 0)
    std::printf("%s:%llu: %s\n", dbtools::ShowUtf8(file).c_str(),
                static_cast<unsigned long long>(record), dbtools::ShowUtf8(message).c_str());
  else
    std::printf("%s: %s\n", dbtools::ShowUtf8(file).c_str(), dbtools::ShowUtf8(message).c_str());
}

void MapDataFile(const Checker& c, const char* name, DataFile& f) {
  f.found = dbtools::FindAnyCase(c.dir, name);
  f.shown = Shown(c, f.found.empty() ? name : f.found);
  if (!f.found.empty()) dbtools::MapFile(c.dir + "/" + f.found, f.bytes, f.error);
}

void CheckDataFiles(Checker& c, DataFile& chst, DataFile& chtr) {
  using namespace app;
  // Substances: sorted CAS numbers with their record, for the names.
  std::vector<std::pair<long long, uint32_t>> substances;
  if (OpenDataFile(c, kChstLayout, chst)) {
    std::unordered_map<long long, uint32_t> first_record;
    first_record.reserve(static_cast<std::size_t>(chst.header.records));
    for (uint32_t r = 1; r <= chst.records; ++r) {
      if (CheckRecord(c, chst, kChstLayout, r)) {
        std::string_view cas = chst.Key(r);
        auto [it, fresh] = first_record.emplace(dbtools::CasNumber(cas), r);
        if (fresh)
          substances.emplace_back(it->first, r);
        else
          Report(c, chst.shown, r,
                 "substance " + dbtools::Trim(cas) + " is given twice (first in record " +
                     std::to_string(it->second) + ")");
      }
      std::string_view formula = dbtools::TrimRight(chst.Field(r, kChstSummenformel));
      if (dbtools::FirstControlByte(formula) < 0) {
        std::string problem = dbtools::FormulaProblem(formula);
        if (!problem.empty()) Report(c, chst.shown, r, problem);
      }
      std::string problem = MassProblem(chst.Field(r, kChstMolmasse));
      if (!problem.empty()) Report(c, chst.shown, r, problem);
      dbtools::ProgressStep(*c.progress);
    }
    std::sort(substances.begin(), substances.end());
  }

  if (!OpenDataFile(c, kChtrLayout, chtr)) return;
  std::vector<uint8_t> names_of(substances.size(), 0);
  // The names are checked against the substances only when none of these
  // was cut away.
  for (uint32_t r = 1; r <= chtr.records; ++r) {
    if (CheckRecord(c, chtr, kChtrLayout, r) && chst.usable) {
      std::string_view cas = chtr.Key(r);
      long long number = dbtools::CasNumber(cas);
      auto it = std::lower_bound(substances.begin(), substances.end(),
                                 std::make_pair(number, uint32_t{0}));
      if (it == substances.end() || it->first != number) {
        Report(c, chtr.shown, r,
               "name for the CAS number " + dbtools::Trim(cas) + ", which " + chst.shown +
                   " does not hold");
      } else {
        uint8_t& count = names_of[static_cast<std::size_t>(it - substances.begin())];
        if (count <= kMaxNamesPerSubstance && ++count == kMaxNamesPerSubstance + 1)
          Report(c, chtr.shown, r,
                 "more than " + std::to_string(kMaxNamesPerSubstance) + " names for " +
                     dbtools::Trim(cas) + " (VORELIS shows the first " +
                     std::to_string(kMaxNamesPerSubstance) + ")");
      }
    }
    std::string_view name = dbtools::TrimRight(chtr.Field(r, kChtrName));
    if (name.empty())
      Report(c, chtr.shown, r, "the name is empty");
    else if (name.find('|') != std::string_view::npos)
      Report(c, chtr.shown, r,
             "the name '" + dbtools::ShowCp437(name) +
                 "' holds '|', which separates the names in the output of a query");
    dbtools::ProgressStep(*c.progress);
  }
}

}  // namespace check
