// The console of a run without a screen (the queries of the command line):
// video memory is kept but shown nowhere, and no key ever arrives.
#include "platform/console.h"

namespace platform {

namespace {
void Nothing() {}
void NoKeys(int) {}
}  // namespace

const ConsoleBackend kBatchConsole = {"batch", Nothing, Nothing, Nothing, NoKeys, Nothing};

}  // namespace platform
