// decfloat.h - Firebird 4's INT128 and DECFLOAT values built and read
// without the module, for the unit tests and the fuzz targets.
//
// DECFLOAT(16) and DECFLOAT(34) are IEEE 754 decimal64 and decimal128 with
// a densely packed decimal coefficient, stored in the machine's byte order
// (the tests run on little-endian machines).  Here the declets come from
// the standard's encoding table (the module has only the decoding table);
// reading inverts that encoding, and decimal text goes to the C library's
// strtod, which rounds correctly.
#ifndef TAVUDF_TEST_DECFLOAT_H
#define TAVUDF_TEST_DECFLOAT_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace reference {

// Three decimal digits abcd efgh ijkm (a, e, i the "eights" bits) as the ten
// bits pqr stu v wxy of the encoding table.
inline unsigned EncodeDeclet(unsigned n) {
    const unsigned d2 = n / 100, d1 = n / 10 % 10, d0 = n % 10;
    auto bit = [](unsigned digit, int b) { return (digit >> b) & 1; };
    const unsigned b = bit(d2, 2), c = bit(d2, 1), d = bit(d2, 0);
    const unsigned f = bit(d1, 2), g = bit(d1, 1), h = bit(d1, 0);
    const unsigned j = bit(d0, 2), k = bit(d0, 1), m = bit(d0, 0);
    const unsigned large = (d2 > 7) * 4 + (d1 > 7) * 2 + (d0 > 7);
    unsigned p, q, r, s, t, u, v = 1, w, x, y = m;
    switch (large) {
        case 0: p = b, q = c, r = d, s = f, t = g, u = h, v = 0, w = j, x = k; break;
        case 1: p = b, q = c, r = d, s = f, t = g, u = h, w = 0, x = 0; break;
        case 2: p = b, q = c, r = d, s = j, t = k, u = h, w = 0, x = 1; break;
        case 4: p = j, q = k, r = d, s = f, t = g, u = h, w = 1, x = 0; break;
        case 6: p = j, q = k, r = d, s = 0, t = 0, u = h, w = 1, x = 1; break;
        case 5: p = f, q = g, r = d, s = 0, t = 1, u = h, w = 1, x = 1; break;
        case 3: p = b, q = c, r = d, s = 1, t = 0, u = h, w = 1, x = 1; break;
        default: p = 0, q = 0, r = d, s = 1, t = 1, u = h, w = 1, x = 1; break;
    }
    return p << 9 | q << 8 | r << 7 | s << 6 | t << 5 | u << 4 | v << 3 | w << 2 | x << 1 | y;
}

struct DecFormat {
    int digits, continuation_bits, bias;
};
constexpr DecFormat kDec16{16, 8, 398};
constexpr DecFormat kDec34{34, 12, 6176};

// A finite DECFLOAT of `digits` (at most 16 or 34 decimal digits) times
// 10^exponent, as the server stores it.
inline std::vector<unsigned char> EncodeDecFloat(const DecFormat& f, bool negative, std::string digits,
                                                 int exponent) {
    digits.insert(0, static_cast<std::size_t>(f.digits) - digits.size(), '0');
    const unsigned biased = static_cast<unsigned>(exponent + f.bias);
    const unsigned msd = static_cast<unsigned>(digits[0] - '0');
    const unsigned high = biased >> f.continuation_bits;
    const unsigned combination = msd < 8 ? (high << 3 | msd) : (0x18 | high << 1 | (msd & 1));
    const int total = f.digits == 16 ? 64 : 128;
    std::vector<unsigned char> out(static_cast<std::size_t>(total / 8), 0);
    int at = total;  // next bit position, counting down from the sign
    auto put = [&](unsigned value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            --at;
            if ((value >> i) & 1) out[static_cast<std::size_t>(at / 8)] |= static_cast<unsigned char>(1u << (at % 8));
        }
    };
    put(negative, 1);
    put(combination, 5);
    put(biased & ((1u << f.continuation_bits) - 1), f.continuation_bits);
    for (std::size_t i = 1; i < digits.size(); i += 3)
        put(EncodeDeclet(static_cast<unsigned>(std::stoi(digits.substr(i, 3)))), 10);
    return out;
}

// The text of a stored DECFLOAT (8 bytes for DECFLOAT(16), else 16) that
// strtod reads: "-123e-2", "inf", "-nan".
inline std::string DecFloatText(const unsigned char* bytes, bool wide) {
    static const std::vector<int> decode = [] {
        std::vector<int> table(1024, -1);
        for (unsigned n = 0; n < 1000; ++n) table[EncodeDeclet(n)] = static_cast<int>(n);
        return table;
    }();
    const int total = wide ? 128 : 64;
    auto bits = [&](int from, int width) {  // `width` bits down from bit `from`
        unsigned v = 0;
        for (int i = from; i > from - width; --i) v = v << 1 | ((bytes[i / 8] >> (i % 8)) & 1);
        return v;
    };
    const bool negative = bits(total - 1, 1);
    const unsigned combination = bits(total - 2, 5);
    const std::string sign = negative ? "-" : "";
    if ((combination & 0x1E) == 0x1E) return sign + (combination == 0x1E ? "inf" : "nan");
    const int cont = wide ? 12 : 8, declets = wide ? 11 : 5;
    const unsigned high = (combination & 0x18) == 0x18 ? (combination >> 1) & 3 : combination >> 3;
    const unsigned msd = (combination & 0x18) == 0x18 ? 8 + (combination & 1) : combination & 7;
    const int exponent = static_cast<int>(high << cont | bits(total - 7, cont)) - (wide ? 6176 : 398);
    std::string digits(1, static_cast<char>('0' + msd));
    for (int i = 0; i < declets; ++i) {
        const unsigned code = bits(10 * (declets - i) - 1, 10);
        // The 24 redundant codes (all three digits large) ignore p and q.
        const int n = decode[code] >= 0 ? decode[code] : decode[code & 0xFF];
        char three[4];
        three[0] = static_cast<char>('0' + n / 100);
        three[1] = static_cast<char>('0' + n / 10 % 10);
        three[2] = static_cast<char>('0' + n % 10);
        three[3] = 0;
        digits += three;
    }
    return sign + digits + "e" + std::to_string(exponent);
}

// Decimal text of a 128-bit two's complement integer (two 64-bit words),
// by long division on 32-bit words.
inline std::string Int128Text(std::uint64_t low, std::uint64_t high) {
    const bool negative = high >> 63;
    if (negative) {
        low = ~low + 1;
        high = ~high + (low == 0);
    }
    std::uint32_t w[4] = {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
                          static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)};
    std::string digits;
    do {
        std::uint64_t rest = 0;
        for (int i = 3; i >= 0; --i) {
            const std::uint64_t cur = (rest << 32) | w[i];
            w[i] = static_cast<std::uint32_t>(cur / 10);
            rest = cur % 10;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + rest));
    } while (w[0] | w[1] | w[2] | w[3]);
    return (negative ? "-" : "") + digits;
}

// The C library's correctly rounded conversion of decimal text.
inline double ParseDecimal(const std::string& text) {
#ifdef __MINGW32__
    return __mingw_strtod(text.c_str(), nullptr);
#else
    return std::strtod(text.c_str(), nullptr);
#endif
}

}  // namespace reference

#endif  // TAVUDF_TEST_DECFLOAT_H
