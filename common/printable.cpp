#include "common/printable.h"

std::string EscapeControlCharacters(const std::string& text, bool keepLayout) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (keepLayout && (c == '\n' || c == '\t')) {
            out += c;
        } else if (IsControlCharacter(c)) {
            const unsigned char u = static_cast<unsigned char>(c);
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}
