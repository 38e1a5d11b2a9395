#include "common/par2/gf16.h"

namespace par2 {
namespace {

struct Built : GfLogTables {
    Built() {
        uint32_t value = 1;
        for (uint32_t i = 0; i < kGfOrder; ++i) {
            exp[i] = static_cast<uint16_t>(value);
            exp[i + kGfOrder] = static_cast<uint16_t>(value);
            log[value] = static_cast<uint16_t>(i);
            value <<= 1;
            if (value & 0x10000) value ^= kGfPolynomial;
        }
        exp[2 * kGfOrder] = exp[0];
        exp[2 * kGfOrder + 1] = exp[1];
        log[0] = 0;  // never used: zero has no logarithm
    }
};

}  // namespace

const GfLogTables& GfTables() {
    static const Built tables;
    return tables;
}

uint16_t GfMultiply(uint16_t a, uint16_t b) {
    if (a == 0 || b == 0) return 0;
    const GfLogTables& t = GfTables();
    return t.exp[t.log[a] + t.log[b]];
}

uint16_t GfDivide(uint16_t a, uint16_t b) {
    if (a == 0) return 0;
    const GfLogTables& t = GfTables();
    return t.exp[t.log[a] + kGfOrder - t.log[b]];
}

uint16_t GfPower(uint16_t base, uint32_t exponent) {
    if (exponent == 0) return 1;
    if (base == 0) return 0;
    const GfLogTables& t = GfTables();
    return t.exp[(static_cast<uint64_t>(t.log[base]) * exponent) % kGfOrder];
}

uint16_t GfExp(uint32_t logarithm) { return GfTables().exp[logarithm % kGfOrder]; }

std::vector<uint16_t> InputSliceLogarithms(size_t count) {
    std::vector<uint16_t> logarithms;
    logarithms.reserve(count);
    for (uint32_t n = 1; logarithms.size() < count && n < kGfOrder; ++n) {
        if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0) logarithms.push_back(static_cast<uint16_t>(n));
    }
    return logarithms;
}

std::vector<uint16_t> InputSliceConstants(size_t count) {
    std::vector<uint16_t> constants = InputSliceLogarithms(count);
    const GfLogTables& t = GfTables();
    for (uint16_t& c : constants) c = t.exp[c];
    return constants;
}

}  // namespace par2
