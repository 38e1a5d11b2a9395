/* BLAKE2b's compression function with its rounds as loops, for builds made
   for size (the self-joining program). The library's portable version
   writes all twelve rounds out, which on 32-bit x86, where each 64-bit
   step takes several instructions, is about 20 KB of code; this one is
   under 1 KB. Here it only serves the key derivation's start and end (the
   memory filling has rounds of its own), a few dozen calls per join, so
   its speed does not show. Same name, same state, same result: a test
   compares it with the library's on random states and blocks. */
#include <stdint.h>

#include "blake2.h"
#include "private/common.h"

static const uint64_t blake2b_IV[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
    0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
    0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL
};

/* Rounds 10 and 11 take the permutations of rounds 0 and 1 again. */
static const uint8_t blake2b_sigma[10][16] = {
    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
    { 14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3 },
    { 11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4 },
    { 7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8 },
    { 9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13 },
    { 2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9 },
    { 12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11 },
    { 13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10 },
    { 6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5 },
    { 10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0 }
};

/* The words each of a round's eight mixings works on: four columns, then
   four diagonals. */
static const uint8_t blake2b_lanes[8][4] = {
    { 0, 4, 8, 12 }, { 1, 5, 9, 13 }, { 2, 6, 10, 14 }, { 3, 7, 11, 15 },
    { 0, 5, 10, 15 }, { 1, 6, 11, 12 }, { 2, 7, 8, 13 }, { 3, 4, 9, 14 }
};

int
blake2b_compress_ref(blake2b_state *S, const uint8_t block[BLAKE2B_BLOCKBYTES])
{
    uint64_t m[16];
    uint64_t v[16];
    int      i, r;

    for (i = 0; i < 16; ++i) {
        m[i] = LOAD64_LE(block + i * sizeof m[i]);
    }
    for (i = 0; i < 8; ++i) {
        v[i]     = S->h[i];
        v[i + 8] = blake2b_IV[i];
    }
    v[12] ^= S->t[0];
    v[13] ^= S->t[1];
    v[14] ^= S->f[0];
    v[15] ^= S->f[1];
    for (r = 0; r < 12; ++r) {
        const uint8_t *s = blake2b_sigma[r % 10];
        for (i = 0; i < 8; ++i) {
            const uint8_t *w = blake2b_lanes[i];
            uint64_t       a = v[w[0]], b = v[w[1]], c = v[w[2]], d = v[w[3]];

            a += b + m[s[2 * i]];
            d = ROTR64(d ^ a, 32);
            c += d;
            b = ROTR64(b ^ c, 24);
            a += b + m[s[2 * i + 1]];
            d = ROTR64(d ^ a, 16);
            c += d;
            b = ROTR64(b ^ c, 63);
            v[w[0]] = a;
            v[w[1]] = b;
            v[w[2]] = c;
            v[w[3]] = d;
        }
    }
    for (i = 0; i < 8; ++i) {
        S->h[i] ^= v[i] ^ v[i + 8];
    }
    return 0;
}
