#include "platform/printer.h"

#include "screen/text.h"

namespace screen {

bool PrinterReady(int port) {
  if (port < 1 || port > 4) port = 1;
  return port == 1 && platform::PrinterReady();
}

}  // namespace screen
