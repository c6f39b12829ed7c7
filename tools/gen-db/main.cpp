// vorelis-gen-db: writes a large database (CHST.DBF and CHTR.DBF) for the
// benchmarks, the same for the same seed. The names are made from the real
// synonyms of a substance table (PubChem identifiers, the project's
// data/pubchem-substances.tsv: CAS number, Hill formula, molar mass and the
// names, tab-separated), with chemical prefixes
// and suffixes so that a substance's names stay distinct; every record passes
// the checks of vorelis-import and is written by its file writer.
//
// A few records are planted so that the benchmark's searches have a known
// answer over a whole pass: the name "5-Methyl-2-hexanon" (and variants) on
// kPlantedNames substances, no other name containing "hexanon"; the formula
// kPlantedFormula on kPlantedFormulas substances and on no other.
#include <getopt.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import.h"
#include "platform/cp437.h"
#include "platform/standard_descriptors.h"
#include "text.h"

namespace {

constexpr const char* kProgram = "vorelis-gen-db";
constexpr int kPlantedNames = 7;
constexpr int kPlantedFormulas = 5;
constexpr const char* kPlantedFormula = "C9 H9 Cl3 N2 O4 S";
constexpr const char* kPlantedName = "5-Methyl-2-hexanon";
constexpr int kChunk = 5000;  // substances checked and written at a time

// splitmix64: the same sequence on every machine and compiler.
struct Random {
  uint64_t s;
  uint64_t Next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

struct Base {
  std::string formula;  // blank-separated, or empty
  double mass = 0;
  std::vector<std::string> names;  // UTF-8, each fits the name field in CP437
};

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Characters in code page 437, or -1 when one has no CP437 form.
int Cp437Length(const std::string& utf8) {
  int n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = platform::DecodeUtf8(utf8, i);
    if (cp == platform::kInvalidUtf8 || cp < 0x20 || cp == 0x7F || platform::UnicodeToCp437(cp) < 0)
      return -1;
    ++n;
  }
  return n;
}

// Names whose letters hold "hexanon" are kept for the planted ones: the
// reduced search drops everything but letters and blanks, so "5-methylhexan-
// 2-one" would match too.
bool Reserved(const std::string& name) {
  std::string letters;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || c == ' ') letters += c;
  }
  return letters.find("hexanon") != std::string::npos;
}

// "C6H3ClN2O4" to "C6 H3 Cl N2 O4"; empty when it is no formula of a
// substance or too long for the field.
std::string StoredFormula(const std::string& hill) {
  chemistry::Reading r = chemistry::StoredFormula(hill);
  if (r.stored.size() > static_cast<std::size_t>(importer::kFormulaWidth)) return {};
  return r.stored;
}

// The homologue k CH2 units up: "C6 H12 O" with k = 2 gives "C8 H16 O".
std::string Homologue(const std::string& formula, int k) {
  if (k == 0 || formula.size() < 3 || formula[0] != 'C' ||
      !(formula[1] == ' ' || (formula[1] >= '0' && formula[1] <= '9')))
    return formula;
  std::vector<std::string> parts = Split(formula, ' ');
  if (parts.size() < 2 || parts[1].empty() || parts[1][0] != 'H' ||
      (parts[1].size() > 1 && !(parts[1][1] >= '0' && parts[1][1] <= '9')))
    return formula;
  auto count = [](const std::string& p, std::size_t symbol) {
    return p.size() > symbol ? std::atoi(p.c_str() + symbol) : 1;
  };
  int c = count(parts[0], 1) + k, h = count(parts[1], 1) + 2 * k;
  std::string out = "C";
  out += std::to_string(c);
  out += " H";
  out += std::to_string(h);
  for (std::size_t p = 2; p < parts.size(); ++p) out += " " + parts[p];
  if (out.size() > static_cast<std::size_t>(importer::kFormulaWidth) ||
      !chemistry::FormulaProblem(out).empty())
    return formula;
  return out;
}

bool LoadBases(const std::string& path, std::vector<Base>& bases) {
  // A FIFO or a device would be waited for or read without end.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 4) continue;
    Base b;
    b.formula = StoredFormula(f[1]);
    b.mass = std::atof(f[2].c_str());
    std::set<std::string> seen;
    for (std::size_t k = 3; k < f.size(); ++k) {
      std::string name = Trim(f[k]);
      // CAS numbers among the synonyms are no names, and a trivial name holds
      // no '|' (a few synonyms of the source do).
      if (name.empty() || Reserved(name) || name.find('|') != std::string::npos ||
          name.find_first_not_of("0123456789-") == std::string::npos)
        continue;
      if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
      int length = Cp437Length(name);
      if (length < 1 || length > importer::kNameWidth) continue;
      if (seen.insert(name).second) b.names.push_back(name);
    }
    if (!b.names.empty()) bases.push_back(std::move(b));
  }
  return !bases.empty();
}

const char* const kPrefixes[] = {
    "2-",     "3-",    "4-",     "N-Methyl-", "N,N-Dimethyl-", "Di",    "Tri",    "cis-",
    "trans-", "(R)-",  "(S)-",   "rac-",      "alpha-",        "beta-", "1,2-",   "Iso",
    "Neo",    "Chlor", "Brom",   "Nitro",     "Hydroxy",       "Amino", "Methyl", "Ethyl",
    "Propyl", "Butyl", "Phenyl", "Fluor",     "Dichlor",       "Tetra", "Cyclo",  "Oxo"};
const char* const kSuffixes[] = {
    "",          " Hydrochlorid", " Natriumsalz", " Kaliumsalz", "-Hydrat",        " (techn.)",
    " Dihydrat", "-oxid",         "s\xC3\xA4ure", "-ester",      " L\xC3\xB6sung", "-d3",
    " (reinst)", " Sulfat",       " Acetat",      "-amid"};

// The v-th variant of a name (v = 0: as it is).
std::string Variant(const std::string& name, uint64_t v) {
  if (v == 0) return name;
  constexpr uint64_t kP = sizeof kPrefixes / sizeof *kPrefixes;
  constexpr uint64_t kS = sizeof kSuffixes / sizeof *kSuffixes;
  std::string core = name;
  const char* prefix = kPrefixes[(v - 1) % kP];
  const char* suffix = kSuffixes[((v - 1) / kP) % kS];
  uint64_t round = (v - 1) / (kP * kS);
  if (std::strlen(prefix) > 0 && prefix[std::strlen(prefix) - 1] != '-' && core[0] >= 'A' &&
      core[0] <= 'Z')
    core[0] = static_cast<char>(core[0] - 'A' + 'a');
  std::string out = prefix;
  const char last = out.empty() ? '-' : out.back();
  if (last != '-' && !(core[0] >= 'a' && core[0] <= 'z')) out += '-';
  out += core;
  out += suffix;
  if (round > 0) {
    out += ' ';
    out += std::to_string(round + 1);
  }
  out[0] = out[0] >= 'a' && out[0] <= 'z' ? static_cast<char>(out[0] - 'a' + 'A') : out[0];
  return out;
}

std::string CasTyped(int first, int middle) {
  char typed[16];
  for (int check = 0; check <= 9; ++check) {
    std::snprintf(typed, sizeof typed, "%d-%02d-%d", first, middle, check);
    std::string why;
    if (!importer::CasForm(typed, why).empty()) return typed;
  }
  return {};
}

struct Options {
  std::string dir;
  std::string data;
  int substances = 200000;
  int names = 1000000;
  uint64_t seed = 1;
  bool scattered = false;
  bool text = false;
};

void Usage() {
  std::printf(
      "Usage: %s --dir=DIR --input=FILE [OPTION]...\n"
      "Write a VORELIS database of generated substances into DIR (CHST.DBF, CHTR.DBF).\n"
      "\n"
      "  -d, --dir=DIR         target directory (created if missing)\n"
      "  -s, --substances=N    substances (default 200000)\n"
      "  -n, --names=M         trivial names, at least N and at most 15 N (default 1000000)\n"
      "  -r, --seed=S          seed of the generator (default 1)\n"
      "  -i, --input=FILE      the substance table (data/pubchem-substances.tsv of\n"
      "                        the source tree)\n"
      "      --order=ORDER     record order: sorted by CAS number as vorelis-import\n"
      "                        writes it (default), or scattered\n"
      "  -t, --text            also write the keys and names as text files\n"
      "                        (chst-keys.txt, chtr-keys.txt, chtr-names.txt)\n"
      "      --help            display this help and exit\n",
      kProgram);
}

bool ParseOptions(int argc, char** argv, Options& o) {
  static const option kLong[] = {{"dir", required_argument, nullptr, 'd'},
                                 {"substances", required_argument, nullptr, 's'},
                                 {"names", required_argument, nullptr, 'n'},
                                 {"seed", required_argument, nullptr, 'r'},
                                 {"input", required_argument, nullptr, 'i'},
                                 {"order", required_argument, nullptr, 'o'},
                                 {"text", no_argument, nullptr, 't'},
                                 {"help", no_argument, nullptr, 'h'},
                                 {nullptr, 0, nullptr, 0}};
  opterr = 0;  // the message below names the program and shows the option escaped
  int c;
  while ((c = getopt_long(argc, argv, "d:s:n:r:i:t", kLong, nullptr)) != -1) {
    switch (c) {
      case 'd':
        o.dir = optarg;
        break;
      case 's':
        o.substances = std::atoi(optarg);
        break;
      case 'n':
        o.names = std::atoi(optarg);
        break;
      case 'r':
        o.seed = std::strtoull(optarg, nullptr, 10);
        break;
      case 'i':
        o.data = optarg;
        break;
      case 'o':
        if (std::strcmp(optarg, "sorted") == 0) {
          o.scattered = false;
        } else if (std::strcmp(optarg, "scattered") == 0) {
          o.scattered = true;
        } else {
          std::fprintf(stderr, "%s: unknown order '%s'\n", kProgram,
                       dbtools::ShowUtf8(optarg).c_str());
          return false;
        }
        break;
      case 't':
        o.text = true;
        break;
      case 'h':
        Usage();
        std::exit(0);
      default:
        std::fprintf(stderr, "%s: invalid option '%s'; try '%s --help'\n", kProgram,
                     dbtools::ShowUtf8(argv[optind - 1]).c_str(), kProgram);
        return false;
    }
  }
  if (o.dir.empty() || o.data.empty() || optind != argc || o.substances < 1 ||
      o.names < o.substances || o.names > o.substances * importer::kMaxNamesPerSubstance) {
    std::fprintf(stderr, "%s: bad arguments; try '%s --help'\n", kProgram, kProgram);
    return false;
  }
  return true;
}

// Checks and writes one chunk; appends the record bytes (without the header
// and the end mark) to chst and chtr.
bool WriteChunk(const std::vector<importer::CsvRow>& substances,
                const std::vector<importer::CsvRow>& names, importer::Date date, std::string& chst,
                std::string& chtr) {
  std::vector<importer::Problem> problems;
  importer::Database db =
      importer::BuildDatabase("substances", substances, "names", names, problems);
  if (!problems.empty()) {
    for (const auto& p : problems)
      std::fprintf(stderr, "%s: generated %s:%d: %s\n", kProgram, p.file.c_str(), p.line,
                   dbtools::ShowUtf8(p.message).c_str());
    return false;
  }
  std::string s = importer::ChstFile(db, date), n = importer::ChtrFile(db, date);
  constexpr std::size_t kChstHeader = app::FileHeaderLength(app::kChstLayout),
                        kChtrHeader = app::FileHeaderLength(app::kChtrLayout);
  chst.append(s, kChstHeader, s.size() - kChstHeader - 1);
  chtr.append(n, kChtrHeader, n.size() - kChtrHeader - 1);
  return true;
}

// The records in a scattered order (a permutation from the seed).
void Scatter(std::string& records, std::size_t length, Random& random) {
  std::size_t count = records.size() / length;
  std::string tmp(length, '\0');
  for (std::size_t i = count; i > 1; --i) {
    std::size_t j = random.Next() % i;
    if (j == i - 1) continue;
    std::memcpy(tmp.data(), &records[(i - 1) * length], length);
    std::memcpy(&records[(i - 1) * length], &records[j * length], length);
    std::memcpy(&records[j * length], tmp.data(), length);
  }
}

std::string WithHeader(std::string header, const std::string& records, std::size_t length) {
  uint32_t count = static_cast<uint32_t>(records.size() / length);
  for (int k = 0; k < 4; ++k) header[4 + k] = static_cast<char>((count >> (8 * k)) & 0xFF);
  return header + records + '\x1A';
}

bool WriteText(const std::string& path, const std::string& records, std::size_t length,
               std::size_t at, std::size_t width, bool trim) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t r = 0; r + length <= records.size(); r += length) {
    std::string field = records.substr(r + at, width);
    if (trim) field.erase(field.find_last_not_of(' ') + 1);
    out << field << '\n';
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  platform::OpenStandardDescriptors();
  Options o;
  if (!ParseOptions(argc, argv, o)) return 2;
  std::vector<Base> bases;
  if (!LoadBases(o.data, bases)) {
    std::fprintf(stderr, "%s: cannot read substances from %s\n", kProgram,
                 dbtools::ShowUtf8(o.data).c_str());
    return 1;
  }
  Random random{o.seed};
  const importer::Date date{2026, 1, 1};
  const int N = o.substances;
  const int64_t M = o.names;

  std::vector<int> uses(bases.size(), 0);  // substances made from each base so far
  std::string chst, chtr;
  std::vector<importer::CsvRow> srows, nrows;
  auto start_chunk = [&] {
    srows.assign(1, importer::CsvRow{1, importer::kSubstanceColumns});
    nrows.assign(1, importer::CsvRow{1, importer::kNameColumns});
  };
  start_chunk();
  int64_t names_so_far = 0;
  const int64_t span = 999000 - 50;
  for (int i = 0; i < N; ++i) {
    // CAS numbers rise with i, so every chunk follows the one before.
    int first, middle;
    if (N <= span) {
      int64_t lo = 50 + span * i / N, hi = 50 + span * (i + 1) / N;
      first = static_cast<int>(lo + random.Below(static_cast<int>(std::max<int64_t>(1, hi - lo))));
      middle = random.Below(100);
    } else {
      // More substances than first parts: the middle part counts too, so that
      // no two substances get the same number.
      int64_t lo = span * 100 * i / N, hi = span * 100 * (i + 1) / N;
      int64_t at = lo + random.Below(static_cast<int>(std::max<int64_t>(1, hi - lo)));
      first = static_cast<int>(50 + at / 100);
      middle = static_cast<int>(at % 100);
    }
    std::string cas = CasTyped(first, middle);

    const std::size_t b = static_cast<std::size_t>(random.Below(static_cast<int>(bases.size())));
    const Base& base = bases[b];
    const int use = uses[b]++;
    const int k = use % 7;  // homologue step
    std::string formula = Homologue(base.formula, k);
    if (formula == kPlantedFormula) formula.clear();
    const bool planted_formula = i % (N / kPlantedFormulas) == N / kPlantedFormulas / 2 &&
                                 i / (N / kPlantedFormulas) < kPlantedFormulas;
    if (planted_formula) formula = kPlantedFormula;
    char mass[32] = "";
    if (base.mass > 0) std::snprintf(mass, sizeof mass, "%.3f", base.mass + 14.027 * k);

    // Names: about M / N per substance, 1 to 15, reaching M exactly.
    int64_t remaining = M - names_so_far, left_after = N - i - 1;
    int64_t target = remaining / (N - i) + random.Below(7) - 3;
    int64_t count =
        std::max<int64_t>(1, std::min<int64_t>(importer::kMaxNamesPerSubstance, target));
    count = std::max(count, remaining - left_after * importer::kMaxNamesPerSubstance);
    count = std::min(count, remaining - left_after);

    std::set<std::string> mine;
    std::vector<std::string> chosen;
    const bool planted_name =
        i % (N / kPlantedNames) == N / kPlantedNames / 3 && i / (N / kPlantedNames) < kPlantedNames;
    if (planted_name) {
      std::string planted =
          i / (N / kPlantedNames) % 2 ? kPlantedName : std::string(kPlantedName) + " (techn.)";
      mine.insert(planted);
      chosen.push_back(planted);
    }
    uint64_t variant = static_cast<uint64_t>(use / 7) * 3;
    for (int attempt = 0; static_cast<int64_t>(chosen.size()) < count; ++attempt) {
      const std::string& raw =
          base.names[static_cast<std::size_t>(random.Below(static_cast<int>(base.names.size())))];
      std::string name = Variant(raw, variant + static_cast<uint64_t>(attempt / 4));
      int length = Cp437Length(name);
      if (length < 1 || length > importer::kNameWidth || Reserved(name)) name = Variant(raw, 0);
      // A base with few short names: numbered forms.
      if (attempt > 400) name = Trim(raw.substr(0, 40)) + " " + std::to_string(attempt);
      if (Cp437Length(name) >= 1 && mine.insert(name).second) chosen.push_back(name);
    }
    names_so_far += count;

    srows.push_back(importer::CsvRow{0, {cas, formula, mass, "", "", "", "", "", ""}});
    for (const std::string& name : chosen) nrows.push_back(importer::CsvRow{0, {cas, name}});
    if (srows.size() > kChunk || i == N - 1) {
      for (std::size_t r = 0; r < srows.size(); ++r) srows[r].line = static_cast<int>(r + 1);
      for (std::size_t r = 0; r < nrows.size(); ++r) nrows[r].line = static_cast<int>(r + 1);
      if (!WriteChunk(srows, nrows, date, chst, chtr)) return 1;
      start_chunk();
    }
  }

  std::string chst_header = importer::ChstFile(importer::Database{}, date);
  std::string chtr_header = importer::ChtrFile(importer::Database{}, date);
  chst_header.pop_back();
  chtr_header.pop_back();
  constexpr std::size_t chst_length = app::FileRecordLength(app::kChstLayout),
                        chtr_length = app::FileRecordLength(app::kChtrLayout);
  if (o.scattered) {
    Scatter(chst, chst_length, random);
    Scatter(chtr, chtr_length, random);
  }
  std::error_code ec;
  std::filesystem::create_directories(o.dir, ec);
  if (o.text) {
    bool ok = WriteText(o.dir + "/chst-keys.txt", chst, chst_length,
                        app::FileFieldOffset(app::kChstLayout, app::kChstCasNr),
                        importer::kCasWidth, false) &&
              WriteText(o.dir + "/chtr-keys.txt", chtr, chtr_length,
                        app::FileFieldOffset(app::kChtrLayout, app::kChtrCasNr),
                        importer::kCasWidth, false) &&
              WriteText(o.dir + "/chtr-names.txt", chtr, chtr_length,
                        app::FileFieldOffset(app::kChtrLayout, app::kChtrName),
                        importer::kNameWidth, true);
    if (!ok) {
      std::fprintf(stderr, "%s: cannot write the text files in %s\n", kProgram,
                   dbtools::ShowUtf8(o.dir).c_str());
      return 1;
    }
  }
  std::string error;
  if (!importer::ReplaceDatabase(o.dir, WithHeader(chst_header, chst, chst_length),
                                 WithHeader(chtr_header, chtr, chtr_length), error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, dbtools::ShowUtf8(error).c_str());
    return 1;
  }
  std::printf("%s: %d substances, %lld names in %s\n", kProgram, N, static_cast<long long>(M),
              dbtools::ShowUtf8(o.dir).c_str());
  return 0;
}
