#include "run/shown_text.h"

#include <algorithm>
#include <cstdio>

namespace {

bool Control(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::string ShownText(const std::string& text) {
    // Backslashes stay as they are in ordinary text, so that a file name reads
    // as typed; only a text that needs escapes has them doubled, so the escaped
    // form can be read back without doubt.
    if (std::none_of(text.begin(), text.end(), [](char c) { return Control(static_cast<unsigned char>(c)); }))
        return text;
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': shown += "\\\\"; break;
            case '\n': shown += "\\n"; break;
            case '\r': shown += "\\r"; break;
            case '\t': shown += "\\t"; break;
            default:
                if (Control(byte)) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                    shown += escaped;
                } else {
                    shown += c;
                }
        }
    }
    return shown;
}
