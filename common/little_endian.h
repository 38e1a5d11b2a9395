// Integers as the piece format stores them: little-endian, whatever the
// host's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

template <typename T>
void StoreLittleEndian(uint8_t* at, T value) {
    using U = std::make_unsigned_t<T>;
    const U bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
T LoadLittleEndian(const uint8_t* at) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits = static_cast<U>(bits | (U{at[i]} << (8 * i)));
    return static_cast<T>(bits);
}

inline void StoreLe32(uint8_t* at, uint32_t value) { StoreLittleEndian(at, value); }

// Spelt out: the compilers turn this form into one load in the CRC loops.
inline uint32_t LoadLe32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
