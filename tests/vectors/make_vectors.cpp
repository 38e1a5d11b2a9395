// Writes the test vectors into an empty folder:
//
//   make_vectors FOLDER
//
// The stored vectors (tests/vectors) are what this program writes; the
// vectors test fails when its output would differ from them. To change
// them on purpose, write them into a new folder and replace sets/,
// expected/ and MANIFEST with its contents, in a commit that says why.
#include <cstdio>
#include <exception>

#include "platform/platform.h"
#include "tests/vectors/vector_sets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_vectors FOLDER (new or empty)\n");
        return 2;
    }
    if (platform::QueryPathKind(argv[1]) == platform::PathKind::Missing && !platform::MakeFolder(argv[1])) {
        std::fprintf(stderr, "make_vectors: cannot make %s\n", argv[1]);
        return 1;
    }
    if (!platform::ListFolderFiles(argv[1]).empty()) {
        std::fprintf(stderr, "make_vectors: %s is not empty\n", argv[1]);
        return 1;
    }
    try {
        for (const VectorEntry& entry : WriteVectorSets(argv[1])) std::printf("%s\n", entry.name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_vectors: %s\n", e.what());
        return 1;
    }
    return 0;
}
