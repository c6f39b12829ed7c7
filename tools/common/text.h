// Field texts of the data files: UTF-8 from CSV files to the code page 437
// the program stores, and either of them shown safely in a message.
#pragma once

#include <string>
#include <string_view>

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

// A UTF-8 text for a message on a terminal: control characters (C0, DEL,
// C1) and bytes that are not valid UTF-8 are written as \xNN or \u00NN, a
// backslash as \\, everything else as it is.
std::string ShowUtf8(std::string_view utf8);
// A CP437 text for a message: as UTF-8, control bytes as \xNN.
std::string ShowCp437(std::string_view cp437text);

// The first control byte (00h-1Fh, 7Fh) of a CP437 text, or -1.
int FirstControlByte(std::string_view cp437text);

}  // namespace dbtools
