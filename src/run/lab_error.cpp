#include "run/lab_error.h"

#include <cstdio>

std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            line += escape;
        } else {
            line += c;
        }
    }
    return line;
}

std::string QuotedValue(const std::string& value) {
    std::string text = "'";
    for (const char c : value) text += c == '\\' ? std::string("\\\\") : OneLine(std::string(1, c));
    return text + "'";
}

void Note(const std::string& text) { std::fprintf(stderr, "halvarine-lab: %s\n", text.c_str()); }
