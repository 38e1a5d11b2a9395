// The test vectors of the set format: small sets, one per feature that a
// reader must handle, and a few that it must refuse. Written by our own
// split (and, for the older Blowfish kind, by the tests' set builder), with
// the strong cipher's randomness drawn from a fixed seed, so that the same
// code always writes the same bytes.
#pragma once

#include <string>
#include <vector>

struct VectorEntry {
    std::string name;        // the folder under sets/
    std::string firstPiece;  // the file a reader is given, in that folder
    std::string password;    // empty: none
    bool joins = true;       // false: a reader must refuse the set
    std::string outputName;  // UTF-8, as read where the ANSI page is Windows-1252
    std::string about;       // what it holds, one line
};

// Writes ROOT/sets/NAME/..., ROOT/expected/NAME (the joined file of each set
// that joins) and ROOT/MANIFEST. ROOT must exist and be empty. Throws
// std::runtime_error when a set cannot be written as planned.
std::vector<VectorEntry> WriteVectorSets(const std::string& root);

// The manifest's text for `entries`.
std::string ManifestText(const std::vector<VectorEntry>& entries);
