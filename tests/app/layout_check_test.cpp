// The layout check at start: data files whose fields differ from the record
// layout in type or width, or in their number, halt with the field that
// differs; other field names and a molar mass of any width with decimals, N
// or F, open.
#include "app/layout_check.h"

#include <cstdio>

#include "app/search_passes.h"
#include "app_fixture.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

namespace app_test {
namespace {

using dbf_fixture::Field;

class LayoutCheckTest : public AppTest {
 protected:
  void Write(const std::vector<Field>& chst, const std::vector<Field>& chtr) {
    std::vector<dbf_fixture::Row> chstRows, chtrRows;
    chstRows.push_back({std::vector<std::string>(chst.size(), "")});
    chtrRows.push_back({std::vector<std::string>(chtr.size(), "")});
    dbf_fixture::WriteDbf(dir.File("CHST.DBF"), chst, chstRows);
    dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), chtr, chtrRows);
  }
};

std::vector<Field> Swapped(std::vector<Field> fields, std::size_t a, std::size_t b) {
  std::swap(fields[a], fields[b]);
  return fields;
}

std::vector<Field> With(std::vector<Field> fields, std::size_t k, Field f) {
  fields[k] = f;
  return fields;
}

TEST_F(LayoutCheckTest, FieldsOfAnotherTypeOrWidthHaltWithTheFieldThatDiffers) {
  std::vector<Field> chstExtra = kChstFields;
  chstExtra.push_back({"EXTRA", 'C', 4, 0});
  std::vector<Field> chtrShort = {kChtrFields[0]};
  std::vector<Field> wider = With(kChstFields, 3, {"SCHMELZPKT", 'C', 9, 0});
  wider[4] = {"SIEDEPKT", 'C', 7, 0};  // the same record length
  struct Case {
    const char* what;
    std::vector<Field> chst, chtr;
    const char* file;
    std::string text;  // after the file's path
  } cases[] = {
      {"formula and molar mass swapped", Swapped(kChstFields, 1, 2), kChtrFields, "CHST.DBF",
       ": Feld 2 (MOLMASSE) enth\x84lt N 10,3, erwartet C 20 (SUMMENFORM)"},
      {"CAS number and name swapped", kChstFields, Swapped(kChtrFields, 0, 1), "CHTR.DBF",
       ": Feld 1 (NAME) enth\x84lt C 60, erwartet C 11 (CASNR)"},
      {"melting and boiling point of other widths", wider, kChtrFields, "CHST.DBF",
       ": Feld 4 (SCHMELZPKT) enth\x84lt C 9, erwartet C 8 (SCHMELZPKT)"},
      {"molar mass without decimals", With(kChstFields, 2, {"MM", 'N', 10, 0}), kChtrFields,
       "CHST.DBF", ": Feld 3 (MM) enth\x84lt N 10,0, erwartet N mit Nachkommastellen (MOLMASSE)"},
      {"molar mass as text", With(kChstFields, 2, {"MOLMASSE", 'C', 10, 0}), kChtrFields,
       "CHST.DBF",
       ": Feld 3 (MOLMASSE) enth\x84lt C 10, erwartet N mit Nachkommastellen (MOLMASSE)"},
      {"a wider name", kChstFields, With(kChtrFields, 1, {"NAME", 'C', 61, 0}), "CHTR.DBF",
       ": Feld 2 (NAME) enth\x84lt C 61, erwartet C 60 (NAME)"},
      {"a field more", chstExtra, kChtrFields, "CHST.DBF", ": 10 Felder, erwartet 9"},
      {"a field less", kChstFields, chtrShort, "CHTR.DBF", ": 1 Felder, erwartet 2"},
  };
  for (const Case& c : cases) {
    Write(c.chst, c.chtr);
    bool master = c.file == std::string("CHST.DBF");
    dbf::USE(c.file, nullptr, 0);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << c.what;
    EXPECT_EQ(app::LayoutMismatch(*dbf::CurrentWorkArea(),
                                  master ? std::span<const app::FieldLayout>(app::kChstLayout)
                                         : std::span<const app::FieldLayout>(app::kChtrLayout)),
              dbf::CurrentWorkArea()->FileName + c.text)
        << c.what;
    dbf::CloseDatabases();
    // The start halts on it before the record buffer is filled from the file.
    try {
      app::DatabaseInit();
      ADD_FAILURE() << c.what << ": opened";
    } catch (const platform::ProgramHalted& halt) {
      EXPECT_EQ(halt.code, 211) << c.what;
    }
    EXPECT_TRUE(ScreenShows(cp437("Unzulässige Feldangabe"))) << c.what;
    EXPECT_TRUE(ScreenShows(c.text.substr(2, 16))) << c.what;
    dbf::CloseDatabases();
    platform::ClearExitHandlers();
    app::StartLayers();
  }
}

// Other writers give the molar mass the width and decimals they like: the
// file opens, the fields after it are read where the header puts them, and
// the formula pass scans the records as it does the program's own files.
TEST_F(LayoutCheckTest, OtherFieldNamesAndAMolarMassOfAnyWidthWithDecimalsOpen) {
  struct Case {
    char type;
    int width, decimals;
    const char *water, *ethanol;  // the molar masses as such a writer stores them
  } cases[] = {
      {'N', 10, 3, "18.015", "46.070"},
      {'N', 8, 3, "18.015", "46.070"},
      {'N', 12, 4, "18.0150", "46.0700"},
      {'N', 20, 6, "18.015000", "46.070000"},
      {'F', 19, 11, "18.01500000000", "46.07000000000"},
      {'F', 10, 2, "18.02", "46.07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.width) + "," +
                 std::to_string(c.decimals));
    std::vector<Field> chst = kChstFields, chtr = kChtrFields;
    for (std::size_t k = 0; k < chst.size(); ++k) chst[k].name = "F" + std::to_string(k);
    for (std::size_t k = 0; k < chtr.size(); ++k) chtr[k].name = "G" + std::to_string(k);
    chst[2] = {"MASSE", c.type, c.width, c.decimals};
    auto master = [](const char* cas, const char* formula, const char* mass, const char* remark) {
      return dbf_fixture::Row{
          {cas, formula, mass, "-114,1", "78,3", "0,789", "58 (20)", "1900", remark}};
    };
    dbf_fixture::WriteDbf(dir.File("CHST.DBF"), chst,
                          {master("    64-17-5", "C2 H6 O", c.ethanol, "Leicht entz\x81ndlich"),
                           master("  7732-18-5", "H2 O", c.water, "Wasser"),
                           master("   115-10-6", "C2 H6 O", c.ethanol, "Gas")});
    dbf_fixture::WriteDbf(dir.File("CHTR.DBF"), chtr,
                          {{{"    64-17-5", "Ethanol"}}, {{"  7732-18-5", "Wasser"}}});
    app::DatabaseInit();
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    dbf::Select(1);
    EXPECT_EQ(dbf::RecCount(), 3);
    EXPECT_NEAR(app::Molmasse(app::state.data.chst), 46.07, 1e-9);
    EXPECT_EQ(app::Schmelzpunkt(app::state.data.chst), "-114,1  ");
    EXPECT_EQ(app::Geruchsschwelle(app::state.data.chst), "1900           ");
    EXPECT_EQ(screen::TrimRight(std::string(app::Bemerkung(app::state.data.chst))),
              "Leicht entz\x81ndlich");
    EXPECT_TRUE(app::FormulaScanApplies());
    app::PassResult found = app::FormulaPass(std::string("C2 H6 O") + std::string(13, ' '), 0);
    EXPECT_EQ(found.cas, (std::vector<std::string>{"    64-17-5", "   115-10-6"}));
    EXPECT_EQ(app::FormulaWalk(std::string("C2 H6 O") + std::string(13, ' '), 0).cas, found.cas);
    dbf::CloseDatabases();
    std::remove(dir.File("CHST.IND").c_str());
    std::remove(dir.File("CHTR.IND").c_str());
    platform::ClearExitHandlers();
    app::StartLayers();
  }
}

}  // namespace
}  // namespace app_test
