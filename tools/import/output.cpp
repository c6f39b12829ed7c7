#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "import.h"

namespace importer {

namespace {

using app::FieldLayout;

void Put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The file header of a layout. The program addresses the fields by position
// and type only; the names are for other dBASE readers.
std::string Header(std::span<const FieldLayout> fields, std::size_t records, Date date) {
  const unsigned record_length = static_cast<unsigned>(app::FileRecordLength(fields));
  const unsigned header_length = static_cast<unsigned>(app::FileHeaderLength(fields));
  std::string h(header_length, '\0');
  h[0] = 0x03;  // dBASE III, no memo file
  h[1] = static_cast<char>(date.year - 1900);
  h[2] = static_cast<char>(date.month);
  h[3] = static_cast<char>(date.day);
  for (int k = 0; k < 4; ++k) h[4 + k] = static_cast<char>((records >> (8 * k)) & 0xFF);
  Put16(h, 8, header_length);
  Put16(h, 10, record_length);
  h[29] = 0x01;  // language driver: code page 437, for readers that look at it
  for (std::size_t k = 0; k < fields.size(); ++k) {
    std::size_t at = 32 + 32 * k;
    std::memcpy(&h[at], fields[k].name, std::strlen(fields[k].name));
    h[at + 11] = fields[k].type;
    h[at + 16] = static_cast<char>(fields[k].width);
    h[at + 17] = static_cast<char>(fields[k].decimals);
  }
  h[header_length - 1] = 0x0D;
  return h;
}

void Text(std::string& out, const std::string& value, int width) {
  out += value;
  out.append(width - value.size(), ' ');
}

std::string Mass(const Substance& s) {
  if (!s.has_mass) return std::string(kMassWidth, ' ');
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld.%03lld", kMassWidth - 1 - kMassDecimals,
                s.mass_thousandths / 1000, s.mass_thousandths % 1000);
  return buf;
}

// Temporary files of the running import, removed when a signal ends it.
char g_temp[2][4096];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveTemporaries(int sig) {
  for (auto& t : g_temp)
    if (t[0]) unlink(t);
  signal(sig, SIG_DFL);
  raise(sig);
}

bool WriteTemp(const std::string& dir, const std::string& bytes, int slot, std::string& error) {
  std::string pattern = dir + "/.vorelis-import-XXXXXX";
  if (pattern.size() >= sizeof g_temp[slot]) {
    error = "directory name too long: " + dir;
    return false;
  }
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot create a file in " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::memcpy(g_temp[slot], name.data(), name.size());
  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) error = "cannot write " + std::string(g_temp[slot]) + ": " + std::strerror(saved);
  return ok;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[k]) != up(b[k])) return false;
  }
  return true;
}

// Removes the files of dir whose names equal name ignoring case; with
// keep_exact the file spelled exactly as name stays.
bool RemoveAnyCase(const std::string& dir, std::string_view name, bool keep_exact,
                   std::string& error) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    error = "cannot read the directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> doomed;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (SameNameIgnoringCase(entry, name) && !(keep_exact && entry == name))
      doomed.emplace_back(entry);
  }
  closedir(d);
  for (const std::string& f : doomed) {
    std::string path = dir + "/" + f;
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ChstFile(const Database& db, Date date) {
  std::string out = Header(app::kChstLayout, db.substances.size(), date);
  for (const Substance& s : db.substances) {
    out += ' ';
    Text(out, s.cas, kCasWidth);
    Text(out, s.formula, kFormulaWidth);
    out += Mass(s);
    Text(out, s.melting, kMeltingWidth);
    Text(out, s.boiling, kBoilingWidth);
    Text(out, s.density, kDensityWidth);
    Text(out, s.vapour, kVapourWidth);
    Text(out, s.odour, kOdourWidth);
    Text(out, s.remark, kRemarkWidth);
  }
  out += '\x1A';  // end-of-file mark
  return out;
}

std::string ChtrFile(const Database& db, Date date) {
  std::string out = Header(app::kChtrLayout, db.names.size(), date);
  for (const Name& n : db.names) {
    out += ' ';
    Text(out, n.cas, kCasWidth);
    Text(out, n.name, kNameWidth);
  }
  out += '\x1A';
  return out;
}

bool ReplaceDatabase(const std::string& dir, const std::string& chst, const std::string& chtr,
                     std::string& error) {
  struct sigaction sa {};
  sa.sa_handler = RemoveTemporaries;
  sigemptyset(&sa.sa_mask);
  for (int sig : kCleanupSignals) sigaction(sig, &sa, nullptr);
  // Beyond the file-size limit a write is to fail (and be reported), not to
  // end the process.
  signal(SIGXFSZ, SIG_IGN);
  auto drop_temporaries = [] {
    for (auto& t : g_temp) {
      if (t[0]) unlink(t);
      t[0] = '\0';
    }
  };
  if (!WriteTemp(dir, chst, 0, error) || !WriteTemp(dir, chtr, 1, error)) {
    drop_temporaries();
    return false;
  }
  // The index files go first: should the renames fail, the earlier data
  // files are still there and the program rebuilds their indexes; an index
  // left beside new data files would point at the wrong records.
  if (!RemoveAnyCase(dir, "CHST.IND", false, error) ||
      !RemoveAnyCase(dir, "CHTR.IND", false, error)) {
    drop_temporaries();
    return false;
  }
  const std::string chst_path = dir + "/CHST.DBF", chtr_path = dir + "/CHTR.DBF";
  // A signal between the two renames would pair new master data with old
  // names; it is held back until both are done.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int sig : kCleanupSignals) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  struct Unblock {
    sigset_t* mask;
    ~Unblock() { sigprocmask(SIG_SETMASK, mask, nullptr); }
  } unblock{&previous};
  const std::string* targets[2] = {&chst_path, &chtr_path};
  for (int slot = 0; slot < 2; ++slot) {
    if (rename(g_temp[slot], targets[slot]->c_str()) != 0) {
      error = "cannot rename " + std::string(g_temp[slot]) + " to " + *targets[slot] + ": " +
              std::strerror(errno);
      drop_temporaries();
      return false;
    }
    g_temp[slot][0] = '\0';
  }
  // Data files of an earlier database spelled in another case would be found
  // by a case-insensitive open; remove them so that only the new ones remain.
  if (!RemoveAnyCase(dir, "CHST.DBF", true, error) || !RemoveAnyCase(dir, "CHTR.DBF", true, error))
    return false;
  if (int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

}  // namespace importer
