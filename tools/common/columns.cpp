#include "columns.h"

#include "app/layout.h"

namespace dbtools {

const std::vector<std::string> kSubstanceColumns = {
    "cas",     "formula",         "molar_mass",      "melting_point", "boiling_point",
    "density", "vapour_pressure", "odour_threshold", "remark"};
const std::vector<std::string> kNameColumns = {"cas", "name"};

std::string HeaderRow(const std::vector<std::string>& columns) {
  std::string row;
  for (const std::string& c : columns) row += (row.empty() ? "" : ",") + c;
  return row;
}

static_assert(app::kChstFieldCount == 9 && app::kChtrFieldCount == 2,
              "one CSV column per field of the data files");

}  // namespace dbtools
