// Outside text in a message: file names, arguments, settings and data shown
// on a terminal or in a log cannot steer the terminal or hide what they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A UTF-8 text for a message: control characters (C0, DEL) and bytes that
// are not valid UTF-8 as \xNN, C1 controls as \u00NN, everything else as it
// is. What it gives is printable UTF-8 that it gives back unchanged, so that
// a message may be shown through it whole although parts of it already were.
// Every message with outside text in it, of the program and of its tools,
// shows that text through this.
std::string ShowUtf8(std::string_view utf8);
// A CP437 text for a message in UTF-8: the same escapes, the other codes as
// the characters they stand for.
std::string ShowCp437(std::string_view cp437text);

}  // namespace platform
