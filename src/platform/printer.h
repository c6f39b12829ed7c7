// The printer of the first parallel port: the system spooler (lp, run without
// a shell, one job per printout), a printer device file, or a file that each
// printout is appended to; chosen by the printer setting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class PrinterKind { Spooler, Device, File };

struct PrinterTarget {
  PrinterKind kind = PrinterKind::Spooler;
  std::string queue;  // spooler queue, empty for the default one
  std::string path;   // device or file
  bool utf8 = true;   // convert the CP437 bytes to UTF-8 on the way out
};

// The printout in progress (in the platform state).
struct PrintJob {
  bool open = false;
  PrinterTarget target;
  int fd = -1;
  std::string title;    // the spooler job's name, UTF-8
  std::string spooled;  // a spooler job is handed over whole at the end
  int error = 0;
};

// The target of a printer setting and encoding (see Settings).
PrinterTarget ParsePrinter(const std::string& printer, const std::string& encoding);
PrinterTarget CurrentPrinter();  // from platform::state.settings

// Ready: the spooler's queue accepts jobs, the device opens for writing, or
// the file can be opened for appending.
bool PrinterReady();

// One printout: Begin, any number of Write and WriteText calls with CP437
// text, End. Each returns 0 or a DOS error code (160 for a device write fault).
// The title names a spooler job in the queue (CP437; empty: none).
int PrinterBegin(std::string_view title = {});
// The printout's own bytes, line ends and form feeds among them.
int PrinterWrite(std::string_view cp437text);
// Text from the data or the settings: its codes 00h-1Fh are no printer
// controls but what the screen shows, their glyphs in UTF-8 and blanks in
// code page 437, so that data cannot switch the printer's modes.
int PrinterWriteText(std::string_view cp437text);
// The bytes that PrinterWrite (fromData false) or PrinterWriteText (true)
// hands a printer that takes UTF-8 (utf8) or the CP437 bytes, for a copy of
// a printout that goes elsewhere than the printer.
std::string PrinterBytes(std::string_view cp437text, bool fromData, bool utf8);
int PrinterEnd();
// What the spooler answered when it refused the last job ("lp: Not allowed
// to print."), in CP437; empty when it took it or did not answer.
const std::string& PrinterRefusal();

}  // namespace platform
