#include "platform/printer.h"

#include "platform/video.h"
#include "screen/text.h"

namespace screen {

bool PrinterReady(int port) {
  if (port < 1 || port > 4) port = 1;
  // Asking the spooler can take long: what has been drawn shows meanwhile.
  platform::PresentScreenNow();
  return port == 1 && platform::PrinterReady();
}

}  // namespace screen
