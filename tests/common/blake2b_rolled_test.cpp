// The self-joining program's BLAKE2b compression (its rounds as loops, for
// size) must give exactly what the library's own gives, which the other
// Windows programs and the native one use: a key made by either must open
// the other's sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

extern "C" {
#include "blake2.h"
// cmake/sodium_blake2b_rolled.c, built into this test under this name.
int kmr_rolled_blake2b_compress(blake2b_state* state, const uint8_t block[BLAKE2B_BLOCKBYTES]);
}

namespace {

TEST(RolledBlake2bCompression, SameStateAsTheLibrarysOnRandomInput) {
    std::mt19937_64 random(20261219);
    for (int round = 0; round < 2000; ++round) {
        blake2b_state library;
        std::memset(&library, 0, sizeof library);
        for (auto& word : library.h) word = random();
        // Counters and final-block flags as a hash meets them, and arbitrary.
        library.t[0] = round % 3 == 0 ? random() : static_cast<uint64_t>(round) * BLAKE2B_BLOCKBYTES;
        library.t[1] = round % 5 == 0 ? random() : 0;
        library.f[0] = round % 2 == 0 ? ~uint64_t{0} : 0;
        library.f[1] = round % 7 == 0 ? ~uint64_t{0} : 0;
        uint8_t block[BLAKE2B_BLOCKBYTES];
        for (auto& byte : block) byte = static_cast<uint8_t>(random());
        blake2b_state rolled = library;

        blake2b_compress_ref(&library, block);
        kmr_rolled_blake2b_compress(&rolled, block);
        ASSERT_EQ(0, std::memcmp(library.h, rolled.h, sizeof library.h)) << "input " << round;
        ASSERT_EQ(0, std::memcmp(library.t, rolled.t, sizeof library.t + sizeof library.f)) << "input " << round;
    }
}

}  // namespace
