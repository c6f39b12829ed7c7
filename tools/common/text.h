// Field texts of the data files: UTF-8 from CSV files to the code page 437
// the program stores, and either of them shown safely in a message.
#pragma once

#include <string>
#include <string_view>

#include "platform/escape.h"

namespace dbtools {

// s without leading and trailing blanks.
std::string Trim(std::string_view s);
// s without trailing blanks (a stored field's padding).
std::string_view TrimRight(std::string_view s);

// UTF-8 field text to CP437. A line break inside a quoted CSV field becomes
// one blank, so that a long remark may be wrapped. On failure why says what
// is wrong (invalid UTF-8, a control character, no CP437 form).
bool ToCp437(std::string_view utf8, std::string& out, std::string& why);

// A CP437 text as UTF-8 for a CSV file: the codes 01h-1Fh and 7Fh become
// the PC glyphs the screen shows for them, so that ToCp437 gives the same
// bytes back.
std::string GlyphsFromCp437(std::string_view cp437text);

// The texts of messages are shown through the program's one escape.
using platform::ShowCp437;
using platform::ShowUtf8;

// The first control byte (00h-1Fh, 7Fh) of a CP437 text, or -1.
int FirstControlByte(std::string_view cp437text);

}  // namespace dbtools
