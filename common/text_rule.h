// The one rule for the texts a piece set stores (names, paths, and the
// bytes a password's key is made of), the same in every program on every
// system, so that a set reads back as it was written wherever it goes:
//
// - written in the ANSI code page when that page spells the text exactly
//   (what older programs read) and those bytes are not UTF-8 of another
//   text, otherwise in UTF-8;
// - read as UTF-8 when the stored bytes are valid UTF-8 with a byte above
//   0x7F, otherwise in the ANSI code page; a byte the page has no
//   character for becomes a stand-in, never a replacement character.
//
// The ANSI code page is the system's real one on Windows (whatever a
// program's manifest asks for) and Windows-1252 elsewhere, unless the
// program chose another table. Inside the programs every text is UTF-8.
#pragma once

#include <optional>
#include <string>

#include "common/code_page.h"
#include "common/secret_string.h"

// The ANSI code page texts are read and written in.
const CodePage& SystemCodePage();

// Where the system has no ANSI code page of its own, page `number`'s table
// from now on. False when there is no such table, and on Windows, whose
// own page always rules (a set must read the same in every program there).
bool ChooseCodePage(unsigned number);

// What a set stores for `text` (UTF-8).
std::string StoredText(const std::string& text, const CodePage& page = SystemCodePage());

// Put where a stored byte has no character.
constexpr char kTextStandIn = '_';

struct ReadText {
    std::string text;    // UTF-8
    bool exact = true;   // false: stand-ins took the place of some bytes
};

ReadText TextFromStored(const std::string& stored, const CodePage& page = SystemCodePage());

// The bytes a key is made of for `password` (UTF-8), by StoredText.
SecretString StoredPassword(const SecretString& password, const CodePage& page = SystemCodePage());

// The password's other stored form: its UTF-8 where StoredPassword gives
// its ANSI bytes, its ANSI bytes where StoredPassword gives its UTF-8
// because those bytes read as another text (what older programs keyed it
// with); none when there is one form only (ASCII, or a text the page cannot
// spell). A set whose checksum fails is tried once with it, for the sets
// programs wrote before they followed this rule.
std::optional<SecretString> OtherPasswordForm(const SecretString& password, const CodePage& page = SystemCodePage());
