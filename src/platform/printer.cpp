#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/settings.h"

extern char** environ;

namespace platform {

namespace {
PrintJob& job = state.printJob;

constexpr int kDeviceWriteFault = 160;

// The environment of the spooler commands: the user's, in the C locale, for
// the program reads their answers, which CUPS gives in the user's language.
std::vector<std::string> SpoolerEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    if (v.starts_with("LC_ALL=") || v.starts_with("LANGUAGE=")) continue;
    env.emplace_back(v);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

// Runs argv without a shell, feeding `input` to its standard input; returns
// the exit status, or -1 when it could not be started.
int RunWithInput(const std::vector<std::string>& args, const std::string& input,
                 std::string* output) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = SpoolerEnvironment();
  std::vector<char*> env;
  for (std::string& e : envStrings) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return -1;
  }
  std::size_t done = 0;
  while (done < input.size()) {
    ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(in[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0 && output) output->append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> SpoolerCommand(const PrinterTarget& t, const std::string& title) {
  std::vector<std::string> args = {"lp", "-s"};
  if (!title.empty()) {
    args.push_back("-t");
    args.push_back(title);
  }
  if (!t.queue.empty()) {
    args.push_back("-d");
    args.push_back(t.queue);
  }
  return args;
}

std::string DefaultQueue() {
  std::string out;
  if (RunWithInput({"lpstat", "-d"}, "", &out) != 0) return {};
  auto colon = out.find(':');
  if (colon == std::string::npos) return {};
  std::string q = out.substr(colon + 1);
  q.erase(0, q.find_first_not_of(" \t"));
  q.erase(q.find_last_not_of(" \t\r\n") + 1);
  return q;
}

// Opens the printout file for appending, or gives the DOS code of why not.
// It is never reached through a link, and it is a regular file. In a
// directory that every user may write (like /tmp), anyone could have put a
// file of theirs at the name beforehand: only the user's own is taken there.
int OpenPrintoutFile(const std::string& path, int& fd) {
  fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return errno == ELOOP ? 5 : DosCodeFromErrno(errno);
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat file {
  }, parent{};
  bool own = fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && stat(dir.c_str(), &parent) == 0 &&
             (!(parent.st_mode & S_IWOTH) || file.st_uid == geteuid());
  if (!own) {
    close(fd);
    fd = -1;
    return 5;
  }
  return 0;
}

int WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int code = DosCodeFromErrno(n < 0 ? errno : EIO);
      return code == 101 ? 101 : kDeviceWriteFault;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
}  // namespace

PrinterTarget ParsePrinter(const std::string& printer, const std::string& encoding) {
  PrinterTarget t;
  if (printer.rfind("device:", 0) == 0) {
    t.kind = PrinterKind::Device;
    t.path = printer.substr(7);
  } else if (printer.rfind("file:", 0) == 0) {
    t.kind = PrinterKind::File;
    t.path = printer.substr(5);
  } else {
    t.kind = PrinterKind::Spooler;
    if (printer.rfind("lp -d ", 0) == 0) t.queue = printer.substr(6);
  }
  // Spoolers expect Unicode text; devices and files take the bytes as they are.
  t.utf8 = encoding.empty() ? t.kind == PrinterKind::Spooler : encoding == "utf-8";
  return t;
}

PrinterTarget CurrentPrinter() {
  return ParsePrinter(state.settings.printer, state.settings.printerEncoding);
}

bool PrinterReady() {
  PrinterTarget t = CurrentPrinter();
  switch (t.kind) {
    case PrinterKind::Device: {
      int fd = open(t.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return false;
      close(fd);
      return true;
    }
    case PrinterKind::File: {
      int fd = -1;
      if (OpenPrintoutFile(t.path, fd) != 0) return false;
      close(fd);
      return true;
    }
    case PrinterKind::Spooler: {
      std::string queue = t.queue.empty() ? DefaultQueue() : t.queue;
      if (queue.empty()) return false;
      // Ready: the queue accepts jobs (cupsaccept) and prints them
      // (cupsenable); a disabled queue would hold the job unseen.
      std::string out;
      if (RunWithInput({"lpstat", "-a", queue, "-p", queue}, "", &out) != 0) return false;
      return out.find(queue + " accepting requests") != std::string::npos &&
             out.find("printer " + queue + " ") != std::string::npos &&
             out.find(" disabled since") == std::string::npos;
    }
  }
  return false;
}

int PrinterBegin(std::string_view title) {
  job = PrintJob{};
  job.target = CurrentPrinter();
  job.title = Utf8FromCp437(title);
  state.spoolerRefusal.clear();
  if (job.target.kind == PrinterKind::File) {
    if (int code = OpenPrintoutFile(job.target.path, job.fd); code != 0) return code;
  } else if (job.target.kind == PrinterKind::Device) {
    job.fd = open(job.target.path.c_str(), O_WRONLY | O_CLOEXEC);
    if (job.fd < 0) return DosCodeFromErrno(errno);
  }
  job.open = true;
  return 0;
}

namespace {
int WriteBytes(const std::string& bytes) {
  if (job.target.kind == PrinterKind::Spooler) {
    job.spooled += bytes;
    return 0;
  }
  return WriteAll(job.fd, bytes);
}
}  // namespace

std::string PrinterBytes(std::string_view text, bool fromData, bool utf8) {
  if (!fromData) return utf8 ? Utf8FromCp437(text) : std::string(text);
  if (utf8) return Utf8GlyphsFromCp437(text);
  std::string bytes(text);
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return bytes;
}

int PrinterWrite(std::string_view text) {
  if (!job.open) return 105;  // not open for output
  return WriteBytes(PrinterBytes(text, false, job.target.utf8));
}

int PrinterWriteText(std::string_view text) {
  if (!job.open) return 105;
  return WriteBytes(PrinterBytes(text, true, job.target.utf8));
}

int PrinterEnd() {
  if (!job.open) return 105;
  job.open = false;
  int code = 0;
  if (job.target.kind == PrinterKind::Spooler) {
    std::string answer;
    if (RunWithInput(SpoolerCommand(job.target, job.title), job.spooled, &answer) != 0) {
      code = kDeviceWriteFault;
      // Its first line, without control codes, in the program's code page.
      answer = answer.substr(0, answer.find('\n'));
      for (char& c : answer)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
      answer.erase(answer.find_last_not_of(' ') + 1);
      state.spoolerRefusal = Cp437FromUtf8(answer);
    }
  } else if (close(job.fd) != 0) {
    code = kDeviceWriteFault;
  }
  job.fd = -1;
  job.spooled.clear();
  return code;
}

const std::string& PrinterRefusal() {
  return state.spoolerRefusal;
}

}  // namespace platform
