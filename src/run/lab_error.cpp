#include "run/lab_error.h"

#include <algorithm>
#include <cstdio>

namespace {

bool Control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Control characters as C escapes; backslashes doubled when asked, so that the
// escaped form reads back without doubt.
std::string Escaped(const std::string& text, bool doubleBackslashes) {
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' && doubleBackslashes) {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (Control(byte)) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            line += escape;
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

std::string OneLine(const std::string& text) { return Escaped(text, false); }

std::string QuotedValue(const std::string& value) { return "'" + Escaped(value, true) + "'"; }

std::string ShownText(const std::string& text) {
    // Backslashes stay as they are in ordinary text, so that a file name reads
    // as typed; only a text that needs escapes has them doubled.
    const bool plain =
        std::none_of(text.begin(), text.end(), [](char c) { return Control(static_cast<unsigned char>(c)); });
    return plain ? text : Escaped(text, true);
}

void Note(const std::string& text) { std::fprintf(stderr, "halvarine-lab: %s\n", text.c_str()); }
