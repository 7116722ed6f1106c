// Text a person typed or a file held, made safe to echo in one of the lab's
// one-line messages: a value holding a line break or another control character
// would otherwise break the message over lines or hide part of it.
#pragma once

#include <string>

// The text as it is when every byte is printable (UTF-8 included); otherwise a
// backslash becomes "\\", a line break "\n", a carriage return "\r", a tab
// "\t" and every other control byte "\xNN". Used by the messages that echo a
// file name, a row or a manifest's value.
std::string ShownText(const std::string& text);
