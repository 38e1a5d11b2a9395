// Text from a piece set shown to a user: control characters (which a
// terminal would obey: escape sequences, bells, line breaks) never pass
// as they are.
#pragma once

#include <string>

// Below 32, or 127.
inline bool IsControlCharacter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
}

// `text` with each control character written as \xHH. With `keepLayout`,
// line breaks and tabs stay: for texts whose lines are the program's own.
std::string EscapeControlCharacters(const std::string& text, bool keepLayout = false);
