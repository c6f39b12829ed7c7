#include "platform/settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"

namespace platform {

Settings settings;

namespace {
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string SettingsPath() {
  if (const char* p = std::getenv("VORELIS_CONFIG"); p && *p) return p;
  std::string xdg;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    xdg = std::string(x) + "/vorelis/vorelis.conf";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    xdg = std::string(h) + "/.config/vorelis/vorelis.conf";
  }
  if (IsFile(xdg)) return xdg;
  return "/etc/vorelis.conf";
}

std::vector<std::string> ParseSettings(const std::string& text, const std::string& name) {
  std::vector<std::string> problems;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    auto eq = t.find('=');
    std::string where = name + ":" + std::to_string(number) + ": ";
    if (eq == std::string::npos) {
      problems.push_back(where + "expected key = value");
      continue;
    }
    std::string key = Trim(t.substr(0, eq));
    std::string value = Trim(t.substr(eq + 1));
    bool ok = true, valid = true;
    std::string text437 = Cp437FromUtf8(value, &ok, &valid);
    auto asText = [&](std::string& target, std::size_t limit) {
      if (!valid)
        problems.push_back(where + key + ": not valid UTF-8, the bad bytes dropped");
      else if (!ok)
        problems.push_back(where + key + ": characters without a code-page-437 form dropped");
      if (text437.size() > limit) {
        problems.push_back(where + key + ": longer than " + std::to_string(limit) +
                           " characters, cut");
        text437.resize(limit);
      }
      target = text437;
    };
    if (key == "user") {
      asText(settings.user, 40);
    } else if (key == "recipient1" || key == "recipient2" || key == "recipient3") {
      asText(settings.recipient[key[9] - '1'], 60);
    } else if (key == "printer") {
      if (value == "lp" || value.rfind("lp -d ", 0) == 0 || value.rfind("device:", 0) == 0 ||
          value.rfind("file:", 0) == 0) {
        settings.printer = value;
      } else {
        problems.push_back(where + "printer: expected lp, lp -d QUEUE, device:PATH or file:PATH");
      }
    } else if (key == "printer_encoding") {
      if (value == "cp437" || value == "utf-8") {
        settings.printerEncoding = value;
      } else {
        problems.push_back(where + "printer_encoding: expected cp437 or utf-8");
      }
    } else {
      problems.push_back(where + "unknown key " + key);
    }
  }
  return problems;
}

std::vector<std::string> LoadSettings() {
  settings = Settings{};
  std::string path = SettingsPath();
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  settings.path = path;
  std::stringstream all;
  all << in.rdbuf();
  return ParseSettings(all.str(), path);
}

}  // namespace platform
