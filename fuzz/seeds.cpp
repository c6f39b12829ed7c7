// fuzz-seeds OUTDIR [SOURCEDIR]: writes the seed corpora of the fuzz targets
// into OUTDIR/dbf, OUTDIR/index, OUTDIR/csv and OUTDIR/chemistry. Data files come from the
// test helper that writes dBASE files, index files from the index layer's
// own build, CSV seeds from the head of the demo tables in SOURCEDIR/demo.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/layout.h"
#include "dbf/dbf.h"
#include "dbf/dbf_fixture.h"
#include "fuzz_support.h"
#include "index/index.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"

namespace {

using dbf_fixture::Field;
using dbf_fixture::HeaderOptions;
using dbf_fixture::Row;

std::string out;

void Seed(const std::string& corpus, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(out + "/" + corpus);
  dbf_fixture::WriteBytes(out + "/" + corpus + "/" + name, bytes);
}

const std::vector<Field> kSubstanceFields = {{"CASNR", 'C', 11, 0},    {"FORMEL", 'C', 20, 0},
                                             {"MOLMASSE", 'N', 10, 3}, {"DATUM", 'D', 8, 0},
                                             {"GEPRUEFT", 'L', 1, 0},  {"ANZAHL", 'N', 4, 0},
                                             {"MEMO", 'M', 10, 0},     {"FAKTOR", 'F', 8, 2}};

std::vector<Row> Substances(int count, bool equalKeys) {
  std::vector<Row> rows;
  unsigned seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    char cas[16];
    std::snprintf(cas, sizeof cas, "%7u-%02u-%u", equalKeys ? 64u : (seed >> 8) % 9999999u,
                  (seed >> 4) % 100u, seed % 10u);
    Row r;
    r.values = {cas, "C2 H6 O", "46.070", "19910314", (i % 2) ? "T" : "F", std::to_string(i),
                "",  "1.25"};
    r.deleted = i % 7 == 3;
    rows.push_back(r);
  }
  return rows;
}

const std::vector<Field> kNameFields = dbf_fixture::FieldsOf(app::kChtrLayout);

std::vector<Row> Names(int count) {
  std::vector<Row> rows;
  const char* names[] = {"Ethanol", "Aceton", "Benzol", "Toluol", "Xylol"};
  for (int i = 0; i < count; ++i) {
    Row r;
    r.values = {"     " + std::to_string(64 + i / 3) + "-17-5", names[i % 5]};
    rows.push_back(r);
  }
  return rows;
}

void DataFileSeeds() {
  Seed("dbf", "empty", dbf_fixture::DbfImage(kSubstanceFields, {}));
  Seed("dbf", "one", dbf_fixture::DbfImage(kSubstanceFields, Substances(1, false)));
  Seed("dbf", "several", dbf_fixture::DbfImage(kSubstanceFields, Substances(9, false)));
  Seed("dbf", "names", dbf_fixture::DbfImage(kNameFields, Names(6)));
  Seed("dbf", "master-data",
       dbf_fixture::DbfImage(dbf_fixture::FieldsOf(app::kChstLayout),
                             {{{"     64-17-5", "C2 H6 O", "46.070", "-114,1", "78,3", "0,789",
                                "58 (20)", "19", "brennbar"}},
                              {{"   7732-18-5", "H2 O", "18.015", "0", "100", "1,000"}}}));
  HeaderOptions memo;
  memo.version = 0x83;
  memo.endOfFileMark = false;
  Seed("dbf", "memo", dbf_fixture::DbfImage(kSubstanceFields, Substances(3, false), memo));
  HeaderOptions shortCount;
  shortCount.recordCount = 7;
  Seed("dbf", "count-past-end", dbf_fixture::DbfImage(kNameFields, Names(3), shortCount));

  // The older layout: 16-byte descriptors from offset 8, a header of 521 bytes.
  std::string two(521, '\0');
  two[0] = 0x02;
  two[1] = 2;  // records
  two[3] = 3, two[4] = 14, two[5] = 91;
  two[6] = 1 + 5 + 3;  // record length
  std::string d1 = std::string("NAME\0\0\0\0\0\0\0", 11) + "C" + std::string("\x05\0\0\0", 4);
  std::string d2 = std::string("ZAHL\0\0\0\0\0\0\0", 11) + "N" + std::string("\x03\0\0\0", 4);
  two.replace(8, 16, d1);
  two.replace(24, 16, d2);
  two[40] = 0x0D;
  two += " Alpha 12*Beta  -7";
  Seed("dbf", "dbase2", two);
}

// The index seeds: a data file and the index the layer builds for it.
void IndexSeed(const std::string& name, const std::vector<Field>& fields,
               const std::vector<Row>& rows, uint8_t flags, const std::string& options) {
  const std::string dbfBytes = dbf_fixture::DbfImage(fields, rows);
  const std::string dbfPath = fuzz::ScratchFile("SEED.DBF");
  const std::string indPath = fuzz::ScratchFile("SEED.IND");
  dbf_fixture::WriteBytes(dbfPath, dbfBytes);
  std::string indBytes;
  fuzz::Run([&] {
    dbf::Select(1);
    dbf::USE(dbfPath, nullptr, 0);
    idx::Index_On(fuzz::FirstFieldKey, indPath + options);
    if (runtime::state.errors.ErrorCode != 0) {
      std::fprintf(stderr, "fuzz-seeds: %s: error %u\n", name.c_str(),
                   runtime::state.errors.ErrorCode);
      std::exit(1);
    }
    idx::CloseIndexes();
    indBytes = dbf_fixture::ReadBytes(indPath);
  });
  std::string seed(1, char(flags));
  seed += char(dbfBytes.size() & 0xFF);
  seed += char(dbfBytes.size() >> 8);
  Seed("index", name, seed + dbfBytes + indBytes);
}

void IndexSeeds() {
  IndexSeed("empty", kNameFields, {}, 0, "");
  IndexSeed("one", kNameFields, Names(1), 0, "");
  IndexSeed("names", kNameFields, Names(12), 0, "");
  IndexSeed("names-second-order", kNameFields, Names(12), 32 | 1, "");
  IndexSeed("equal-keys", kSubstanceFields, Substances(5, true), 0, "");
  IndexSeed("substances", kSubstanceFields, Substances(40, false), 16, "");
  IndexSeed("descending", kSubstanceFields, Substances(20, false), 2, " DESCENDING");
  IndexSeed("soundex", kNameFields, {{{"x", "Ethanol"}}, {{"y", "Aceton"}}, {{"z", "Ethan"}}}, 4,
            " SOUNDEX");
  IndexSeed("reads", kSubstanceFields, Substances(30, false), 8, "");
}

// Build seeds: a data file alone, for the layer to build its index.
void BuildSeed(const std::string& name, const std::vector<Field>& fields,
               const std::vector<Row>& rows, uint8_t flags) {
  const std::string dbfBytes = dbf_fixture::DbfImage(fields, rows);
  std::string seed(1, char(flags));
  seed += char(dbfBytes.size() & 0xFF);
  seed += char(dbfBytes.size() >> 8);
  Seed("index", name, seed + dbfBytes);
}

void BuildSeeds() {
  // Short records, so that a few hundred fit an input and, with little
  // memory, their keys spill to the sort file.
  const std::vector<Field> shortKey = {{"K", 'C', 5, 0}};
  std::vector<Row> many, equal;
  unsigned x = 7;
  for (int i = 0; i < 400; ++i) {
    x = x * 1103515245u + 12345u;
    many.push_back(Row{{std::to_string(10000 + (x >> 8) % 90000)}});
    equal.push_back(Row{{i % 50 == 0 ? "B" : "A"}});
  }
  BuildSeed("build-memory", shortKey, many, 0);
  BuildSeed("build-spill", shortKey, many, 0x40);
  BuildSeed("build-spill-more", shortKey, many, 0x80);
  BuildSeed("build-equal-keys", shortKey, equal, 0x40);
  BuildSeed("build-descending", shortKey, many, 0xC0 | 2);
  BuildSeed("build-soundex", kNameFields, Names(20), 4);
  BuildSeed("build-empty", shortKey, {}, 0);
}

std::string Head(const std::string& path, int lines) {
  std::ifstream in(path, std::ios::binary);
  std::string line, text;
  for (int i = 0; i < lines && std::getline(in, line); ++i) text += line + "\n";
  return text;
}

void CsvSeeds(const std::string& source) {
  std::string substances = Head(source + "/demo/substances.csv", 12);
  std::string names = Head(source + "/demo/names.csv", 25);
  Seed("csv", "demo", substances + std::string(1, '\0') + names);
  Seed("csv", "quoted",
       "cas,name\r\n64-17-5,\"Ethyl\"\"alkohol\"\r\n\"64-17-5\",\"zwei\nZeilen, mit Komma\"\r\n");
  Seed("csv", "empty-lines", "a,b\n\n\n,\n\"\"\n");
  Seed("csv", "bom",
       "\xEF\xBB\xBF"
       "cas,name\n67-64-1,Aceton\n");
}

void ChemistrySeeds() {
  const char* typed[] = {"C2H5OH",  "Ca(OH)2", "CuSO4\u00B75H2O", "K4[Fe(CN)6]", "D2O",
                         "NACL",    "NH4+",    "064-17-5",        "64175",       " 7732-18-5 ",
                         "C2 H6 O", "H\u2082O"};
  int k = 0;
  for (const char* t : typed) Seed("chemistry", "typed-" + std::to_string(++k), t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz-seeds OUTDIR [SOURCEDIR]\n");
    return 2;
  }
  // Absolute: the scratch directory becomes the current one.
  out = std::filesystem::absolute(argv[1]).string();
  const std::string source = std::filesystem::absolute(argc > 2 ? argv[2] : ".").string();
  DataFileSeeds();
  IndexSeeds();
  BuildSeeds();
  CsvSeeds(source);
  ChemistrySeeds();
  return 0;
}
