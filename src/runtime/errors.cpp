#include "runtime/errors.h"

#include "platform/cp437.h"
#include "platform/system.h"

namespace runtime {

void RaiseError(uint16_t code, std::string text) {
  // The file names in the texts are the system's; the halt screen shows CP437.
  text = platform::FileNamesInCp437(text);
  if (text.size() > 255) text.resize(255);
  errors.ErrorCode = code;
  errors.ErrorText = std::move(text);
  if (errors.HaltOnError) ErrorHalt();
}

}  // namespace runtime
