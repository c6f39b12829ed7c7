/*
 * Finds one settings file, reads it whole and turns its lines into state.settings, with a message
 * for what it rejects or cuts. LoadSettings drives the rest: it resets the settings to their
 * defaults, takes the path from SettingsPath, hands the complete text to ParseSettings and then
 * makes a relative printer path absolute. A rejected value leaves its setting as it was, and
 * parsing goes on with the next line. LoadSettings has to run before the program changes its
 * directory, since the anchoring uses the current one.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/cp437.h"
#include "platform/escape.h"
#include "platform/platform.h"

namespace platform {

namespace {
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool IsFile(const std::string& path) {
  struct stat st;
  // UserSettingsPath gives an empty path without either variable, which counts as no file. stat
  // follows symbolic links, so a link to a regular file is accepted.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The words of a value separated by blanks or tabs.
std::vector<std::string> Words(const std::string& value) {
  std::vector<std::string> words;
  std::istringstream in(value);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A queue name as lp takes it after -d: one word that lp cannot take for an
// option or a path.
bool IsQueueName(const std::string& q) {
  return !q.empty() && q[0] != '-' && q.find_first_of("/#") == std::string::npos;
}

// The printer setting in its normal form, or empty when it is none of the
// four forms.
std::string PrinterSetting(const std::string& value, std::string& why) {
  for (const char* prefix : {"device:", "file:"}) {
    std::size_t n = std::strlen(prefix);
    if (value.compare(0, n, prefix) == 0) {
      if (value.size() == n) why = std::string(prefix) + " needs a path (" + prefix + "PATH)";
      // The caller tells success by why being empty, so it must be empty on entry too. The value
      // is returned unsplit, which keeps blanks inside a path.
      return why.empty() ? value : std::string();
    }
  }
  std::vector<std::string> words = Words(value);
  if (words.size() == 1 && words[0] == "lp") return "lp";
  if (words.size() >= 2 && words[0] == "lp" && words[1] == "-d") {
    // Rebuilt from the words, so that "lp   -d  office" is stored as "lp -d office".
    if (words.size() == 3 && IsQueueName(words[2])) return "lp -d " + words[2];
    why = "lp -d takes exactly one queue name";
    return {};
  }
  why = "expected lp, lp -d QUEUE, device:PATH or file:PATH";
  return {};
}

// A relative printer path keeps naming the file it named where the program
// was started, also once the program has changed to its database directory.
void AnchorPrinterPath() {
  for (const char* prefix : {"device:", "file:"}) {
    std::size_t n = std::strlen(prefix);
    std::string& p = state.settings.printer;
    if (p.compare(0, n, prefix) != 0 || p.size() == n || p[n] == '/') continue;
    char cwd[4096];
    // "file:out.txt" started in /home/work becomes "file:/home/work/out.txt". If getcwd fails, the
    // path stays relative.
    if (::getcwd(cwd, sizeof cwd)) p = std::string(prefix) + cwd + "/" + p.substr(n);
  }
}

// The settings file is a small text: more than this is not one.
constexpr std::size_t kSettingsLimit = 64 * 1024;
}  // namespace

std::string UserSettingsPath() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    return std::string(x) + "/vorelis/vorelis.conf";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::string(h) + "/.config/vorelis/vorelis.conf";
  return "";
}

std::string SettingsPath() {
  // Returned without a look at the file: LoadSettings must be able to report a named file that is
  // missing instead of quietly taking another one.
  if (const char* p = std::getenv("VORELIS_CONFIG"); p && *p) return p;
  std::string user = UserSettingsPath();
  if (IsFile(user)) return user;
  return kSystemSettingsPath;
}

// Writes straight into state.settings without resetting it, so a key given twice keeps its last
// accepted value and printoutProblems adds up over calls.
std::vector<std::string> ParseSettings(const std::string& text, const std::string& name) {
  std::vector<std::string> problems;
  // An editor's byte-order mark is not part of the first key.
  std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
  std::string line;
  int number = 0;
  const std::string shownName = ShowUtf8(name);
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    // Only a # that starts the line makes a comment; one after a value belongs to the value.
    if (t.empty() || t[0] == '#') continue;
    auto eq = t.find('=');
    std::string where = shownName + ":" + std::to_string(number) + ": ";
    if (eq == std::string::npos) {
      problems.push_back(where + "expected key = value");
      continue;
    }
    std::string key = Trim(t.substr(0, eq));
    // The line is split at its first =, so a value may hold further ones.
    std::string value = Trim(t.substr(eq + 1));
    // One line can add two problems, bad characters and excess length, so the printout count below
    // is taken as a difference. A line without = never gets that far and is not counted there.
    std::size_t before = problems.size();
    bool printout = key == "user" || key == "recipient1" || key == "recipient2" ||
                    key == "recipient3" || key == "printer" || key == "printer_encoding";
    bool ok = true, valid = true;
    std::string text437 = Cp437FromUtf8(value, &ok, &valid);
    auto asText = [&](std::string& target, std::size_t limit) {
      if (!valid)
        problems.push_back(where + key + ": not valid UTF-8, the bad bytes dropped");
      else if (!ok)
        problems.push_back(where + key + ": characters without a code-page-437 form dropped");
      // The limit applies after conversion, where a character is one byte; cutting here cannot
      // split a UTF-8 sequence.
      if (text437.size() > limit) {
        problems.push_back(where + key + ": longer than " + std::to_string(limit) +
                           " characters, cut");
        text437.resize(limit);
      }
      target = text437;
    };
    if (key == "user") {
      asText(state.settings.user, 40);
    } else if (key == "recipient1" || key == "recipient2" || key == "recipient3") {
      // The digit is the tenth character of the key: "recipient1" gives '1' - '1' = 0,
      // "recipient3" gives 2.
      asText(state.settings.recipient[key[9] - '1'], 60);
    } else if (key == "printer") {
      std::string why;
      std::string printer = PrinterSetting(value, why);
      if (why.empty()) {
        state.settings.printer = printer;
      } else {
        problems.push_back(where + "printer: " + why);
      }
    } else if (key == "database") {
      if (value.empty()) {
        problems.push_back(where + "database: needs a directory");
      } else {
        state.settings.database = value;
      }
    } else if (key == "printer_encoding") {
      if (value == "cp437" || value == "utf-8") {
        state.settings.printerEncoding = value;
      } else {
        problems.push_back(where + "printer_encoding: expected cp437 or utf-8");
      }
    } else {
      problems.push_back(where + "unknown key " + ShowUtf8(key));
    }
    if (printout) state.settings.printoutProblems += problems.size() - before;
  }
  return problems;
}

std::vector<std::string> LoadSettings() {
  state.settings = Settings{};
  const char* named = std::getenv("VORELIS_CONFIG");
  bool chosen = named && *named;
  std::string path = SettingsPath();
  // Without blocking on a FIFO; only a regular file counts as state.settings.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file in the usual places just means no state.settings.
    if (errno == ENOENT && !chosen) return {};
    // Other errors, such as a denied permission, are reported even for the usual places, so that
    // an existing file is not silently ignored.
    return {ShowUtf8(path) + ": cannot read the settings file: " + std::strerror(errno)};
  }
  std::string text;
  std::string problem;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = "not a regular file";
  } else {
    char block[8192];
    for (;;) {
      ssize_t n = ::read(fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      text.append(block, static_cast<std::size_t>(n));
      // Checked after each block, so an endless file costs at most one block beyond the limit.
      // Exactly 65,536 bytes still pass.
      if (text.size() > kSettingsLimit) {
        problem = "larger than 64 KiB, not a settings file";
        break;
      }
    }
  }
  ::close(fd);
  // A failure partway discards the text read so far: the settings stay at their defaults, not half
  // applied.
  if (!problem.empty()) return {ShowUtf8(path) + ": cannot read the settings file: " + problem};
  state.settings.path = path;
  std::vector<std::string> problems = ParseSettings(text, path);
  AnchorPrinterPath();
  return problems;
}

}  // namespace platform
