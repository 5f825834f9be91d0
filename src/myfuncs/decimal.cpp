// decimal.cpp - INT128 and DECFLOAT values to doubles; see decimal.h.
#include "decimal.h"

#include <bit>
#include <cstring>
#include <limits>

namespace tav {

namespace {

// The two 64-bit words of a 16-byte value, whatever the machine's order.
struct Words128 {
    std::uint64_t low, high;
};

Words128 LoadWords128(const unsigned char* value) noexcept {
    std::uint64_t w[2];
    std::memcpy(w, value, sizeof w);
    if constexpr (std::endian::native == std::endian::little) return {w[0], w[1]};
    else return {w[1], w[0]};
}

std::uint64_t LoadWord64(const unsigned char* value) noexcept {
    std::uint64_t w;
    std::memcpy(&w, value, sizeof w);
    return w;
}

double FromBits(std::uint64_t bits) noexcept { return std::bit_cast<double>(bits); }

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// ---------------------------------------------------------------------------
// Unsigned integers of up to kWords 32-bit words, least significant first,
// on the stack.  The conversion below never needs more than about 1,260
// bits: a 113-bit coefficient times 10^308, or 10^357 shifted by 64 bits.

constexpr int kWords = 44;

// Only the n words in use are ever read, so a Big needs no zeroing (which
// would be a call of memset) beyond them.
struct Big {
    std::uint32_t w[kWords];
    int n;  // words in use; w[n - 1] != 0 unless n == 0
};

void Trim(Big& a) noexcept {
    while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}

void MulSmall(Big& a, std::uint32_t m) noexcept {
    std::uint64_t carry = 0;
    for (int i = 0; i < a.n; ++i) {
        const std::uint64_t t = std::uint64_t{a.w[i]} * m + carry;
        a.w[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry) a.w[a.n++] = static_cast<std::uint32_t>(carry);
}

void MulPow10(Big& a, int e) noexcept {
    static constexpr std::uint32_t kPow10[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    for (; e >= 9; e -= 9) MulSmall(a, kPow10[9]);
    if (e > 0) MulSmall(a, kPow10[e]);
}

int BitLength(const Big& a) noexcept {
    return a.n == 0 ? 0 : 32 * a.n - std::countl_zero(a.w[a.n - 1]);
}

void ShiftLeft(Big& a, int bits) noexcept {
    if (a.n == 0 || bits == 0) return;
    const int words = bits / 32, rest = bits % 32;
    int n = a.n + words + 1;
    for (int i = n - 1; i >= words; --i) {
        const int src = i - words;
        std::uint32_t v = src < a.n ? a.w[src] << rest : 0;
        if (rest && src - 1 >= 0 && src - 1 < a.n) v |= a.w[src - 1] >> (32 - rest);
        a.w[i] = v;
    }
    for (int i = 0; i < words; ++i) a.w[i] = 0;
    a.n = n;
    Trim(a);
}

void ShiftRightOne(Big& a) noexcept {
    for (int i = 0; i < a.n; ++i) {
        a.w[i] >>= 1;
        if (i + 1 < a.n) a.w[i] |= a.w[i + 1] << 31;
    }
    Trim(a);
}

int Compare(const Big& a, const Big& b) noexcept {
    if (a.n != b.n) return a.n < b.n ? -1 : 1;
    for (int i = a.n - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

// a -= b, for a >= b.
void Subtract(Big& a, const Big& b) noexcept {
    std::uint64_t borrow = 0;
    for (int i = 0; i < a.n; ++i) {
        const std::uint64_t t = std::uint64_t{a.w[i]} - (i < b.n ? b.w[i] : 0) - borrow;
        a.w[i] = static_cast<std::uint32_t>(t);
        borrow = (t >> 32) & 1;
    }
    Trim(a);
}

// The 64 bits of a from bit `from` up (bits past the top are zero), and
// whether any bit below `from` is set.
std::uint64_t Bits64(const Big& a, int from, bool& below) noexcept {
    auto word = [&a](int i) -> std::uint64_t { return i < a.n ? a.w[i] : 0; };
    const int at = from / 32, bit = from % 32;
    const std::uint64_t low = word(at) | (word(at + 1) << 32);
    std::uint64_t v = low >> bit;
    if (bit) v |= word(at + 2) << (64 - bit);
    below = bit && (word(at) & ((std::uint32_t{1} << bit) - 1));
    for (int i = 0; i < at && !below; ++i) below = a.w[i] != 0;
    return v;
}

// ---------------------------------------------------------------------------
// The double nearest to (q + f) * 2^e2, ties to even, where 0 <= f < 1 and f
// is nonzero exactly when sticky is set; q > 0, and q has at least 55
// significant bits whenever sticky is set.  Built from its bits, so that no
// floating-point operation (and no rounding mode) is involved.
double RoundToDouble(bool negative, std::uint64_t q, int e2, bool sticky) noexcept {
    const std::uint64_t sign = negative ? kSignBit : 0;
    const int top = 63 - std::countl_zero(q);   // index of q's leading bit
    const int leading = top + e2;               // binary exponent of the value
    if (leading > 1023) return FromBits(sign | 0x7FF0000000000000u);
    int lsb = leading - 52;                     // exponent of the last bit kept
    if (lsb < -1074) lsb = -1074;               // subnormal
    const int drop = lsb - e2;                  // bits of q below the last kept
    std::uint64_t mant;
    if (drop <= 0) {
        mant = q << -drop;                      // exact: q has at most 53 bits here
    } else if (drop > 64) {
        mant = 0;                               // below half the smallest subnormal
    } else {
        mant = drop == 64 ? 0 : q >> drop;
        const std::uint64_t rest = drop == 64 ? q : q & ((std::uint64_t{1} << drop) - 1);
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        if (rest > half || (rest == half && (sticky || (mant & 1)))) ++mant;
    }
    if (mant == (std::uint64_t{1} << 53)) {     // rounded up to the next binade
        mant >>= 1;
        ++lsb;
    }
    if (mant >= (std::uint64_t{1} << 52)) {     // normal
        const int biased = lsb + 52 + 1023;
        if (biased >= 2047) return FromBits(sign | 0x7FF0000000000000u);
        return FromBits(sign | (std::uint64_t(biased) << 52) | (mant & ((std::uint64_t{1} << 52) - 1)));
    }
    return FromBits(sign | mant);               // subnormal or zero
}

// ---------------------------------------------------------------------------
// Densely packed decimal: ten bits hold three decimal digits.  Bits named
// p q r s t u v w x y from the most significant; v, w, x (and s, t) select
// which digits are small (0-7, three bits) and which are large (8 or 9, one
// bit).  All 1,024 codes decode, the 24 redundant ones to digits 8 and 9.
unsigned DecodeDeclet(unsigned d) noexcept {
    const unsigned p = (d >> 9) & 1, q = (d >> 8) & 1, r = (d >> 7) & 1;
    const unsigned s = (d >> 6) & 1, t = (d >> 5) & 1, u = (d >> 4) & 1;
    const unsigned v = (d >> 3) & 1, w = (d >> 2) & 1, x = (d >> 1) & 1, y = d & 1;
    const unsigned pqr = 4 * p + 2 * q + r, stu = 4 * s + 2 * t + u, wxy = 4 * w + 2 * x + y;
    unsigned d2, d1, d0;
    if (!v) {
        d2 = pqr, d1 = stu, d0 = wxy;
    } else if (!w && !x) {
        d2 = pqr, d1 = stu, d0 = 8 + y;
    } else if (!w && x) {
        d2 = pqr, d1 = 8 + u, d0 = 4 * s + 2 * t + y;
    } else if (w && !x) {
        d2 = 8 + r, d1 = stu, d0 = 4 * p + 2 * q + y;
    } else if (!s && !t) {
        d2 = 8 + r, d1 = 8 + u, d0 = 4 * p + 2 * q + y;
    } else if (!s && t) {
        d2 = 8 + r, d1 = 4 * p + 2 * q + u, d0 = 8 + y;
    } else if (s && !t) {
        d2 = pqr, d1 = 8 + u, d0 = 8 + y;
    } else {
        d2 = 8 + r, d1 = 8 + u, d0 = 8 + y;
    }
    return 100 * d2 + 10 * d1 + d0;
}

// coefficient = coefficient * 1000 + declet, on four words.
void AppendDeclet(std::uint32_t (&c)[4], unsigned declet) noexcept {
    std::uint64_t carry = declet;
    for (std::uint32_t& word : c) {
        const std::uint64_t t = std::uint64_t{word} * 1000 + carry;
        word = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
}

// The fields common to both widths: sign, the five-bit combination field
// (two exponent bits and the leading digit, or infinity and NaN), the
// exponent continuation, then `declets` declets of coefficient read by
// declet(i), i = 0 the most significant.
template <typename DecletAt>
DecodedDecimal Decode(bool negative, unsigned combination, bool signaling, unsigned continuation,
                      int continuation_bits, int bias, int declets, DecletAt declet) noexcept {
    DecodedDecimal out{};
    out.negative = negative;
    if ((combination & 0x1E) == 0x1E) {
        out.kind = combination == 0x1E ? DecimalClass::Infinite
                   : signaling         ? DecimalClass::SignalingNaN
                                       : DecimalClass::QuietNaN;
        return out;
    }
    unsigned exponent_high, leading_digit;
    if ((combination & 0x18) == 0x18) {
        exponent_high = (combination >> 1) & 3;
        leading_digit = 8 + (combination & 1);
    } else {
        exponent_high = combination >> 3;
        leading_digit = combination & 7;
    }
    out.kind = DecimalClass::Finite;
    out.exponent = static_cast<int>((exponent_high << continuation_bits) | continuation) - bias;
    out.coefficient[0] = leading_digit;
    for (int i = 0; i < declets; ++i) AppendDeclet(out.coefficient, DecodeDeclet(declet(i)));
    return out;
}

}  // namespace

double Int128ToDouble(const unsigned char* value) noexcept {
    const Words128 v = LoadWords128(value);
    const std::int64_t high = static_cast<std::int64_t>(v.high);
    const std::int64_t low = static_cast<std::int64_t>(v.low);
    if (high == (low >> 63)) return static_cast<double>(low);  // fits in 64 bits
    // Shift right (rounding towards minus infinity) until the value fits in
    // 64 bits, and keep any dropped bit as the lowest bit: with 62 or more
    // significant bits left, the one conversion to double then rounds as
    // the full value would, in any rounding mode.  Scaling back by 2^shift
    // is exact.
    const std::uint64_t magnitude_bits = v.high ^ static_cast<std::uint64_t>(high >> 63);
    const int shift = 65 - std::countl_zero(magnitude_bits);  // 1..64
    std::uint64_t kept, dropped;
    if (shift == 64) {
        kept = v.high;
        dropped = v.low;
    } else {
        kept = (v.high << (64 - shift)) | (v.low >> shift);
        dropped = v.low & ((std::uint64_t{1} << shift) - 1);
    }
    if (dropped) kept |= 1;
    double d = static_cast<double>(static_cast<std::int64_t>(kept));
    for (int s = shift; s > 0; s -= 32) d *= s >= 32 ? 4294967296.0 : static_cast<double>(std::uint64_t{1} << s);
    return d;
}

DecodedDecimal DecodeDecimal64(const unsigned char* value) noexcept {
    const std::uint64_t w = LoadWord64(value);
    return Decode((w >> 63) != 0, static_cast<unsigned>(w >> 58) & 0x1F, ((w >> 57) & 1) != 0,
                  static_cast<unsigned>(w >> 50) & 0xFF, 8, 398, 5,
                  [w](int i) { return static_cast<unsigned>(w >> (10 * (4 - i))) & 0x3FF; });
}

DecodedDecimal DecodeDecimal128(const unsigned char* value) noexcept {
    const Words128 v = LoadWords128(value);
    // The coefficient continuation is the low 110 bits: declet i (from the
    // most significant) starts at bit 10 * (10 - i).
    auto declet = [v](int i) {
        const int at = 10 * (10 - i);
        std::uint64_t bits;
        if (at >= 64) bits = v.high >> (at - 64);
        else if (at > 54) bits = (v.low >> at) | (v.high << (64 - at));
        else bits = v.low >> at;
        return static_cast<unsigned>(bits) & 0x3FF;
    };
    return Decode((v.high >> 63) != 0, static_cast<unsigned>(v.high >> 58) & 0x1F,
                  ((v.high >> 57) & 1) != 0, static_cast<unsigned>(v.high >> 46) & 0xFFF, 12, 6176,
                  11, declet);
}

double DecimalToDouble(const DecodedDecimal& value) noexcept {
    const std::uint64_t sign = value.negative ? kSignBit : 0;
    switch (value.kind) {
        case DecimalClass::Infinite:
            return FromBits(sign | 0x7FF0000000000000u);
        case DecimalClass::QuietNaN:
        case DecimalClass::SignalingNaN:
            return FromBits(sign | std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()));
        case DecimalClass::Finite:
            break;
    }
    Big c;
    for (int i = 0; i < 4; ++i) c.w[i] = value.coefficient[i];
    c.n = 4;
    Trim(c);
    if (c.n == 0) return FromBits(sign);  // a zero of any exponent
    const int e = value.exponent;
    // The coefficient is below 2^113 (about 1.04e34).  From 10^309 up every
    // value overflows; below 10^-358 * 2^113 (under 1.1e-324, less than half
    // the smallest subnormal) every value is a zero.
    if (e >= 309) return FromBits(sign | 0x7FF0000000000000u);
    if (e < -358) return FromBits(sign);

    if (e >= 0) {  // an integer: its top 64 bits and whether any bit below is set
        MulPow10(c, e);
        const int length = BitLength(c);
        const int from = length > 64 ? length - 64 : 0;
        bool sticky;
        const std::uint64_t q = Bits64(c, from, sticky);
        return RoundToDouble(value.negative, q, from, sticky);
    }

    // c / 10^-e: scale numerator or denominator by 2^k so that the quotient
    // has 63 or 64 bits, then long division one quotient bit at a time.
    Big d;
    d.w[0] = 1;
    d.n = 1;
    MulPow10(d, -e);
    const int k = BitLength(d) - BitLength(c) + 63;
    if (k >= 0) ShiftLeft(c, k);
    else ShiftLeft(d, -k);
    ShiftLeft(d, 63);
    std::uint64_t q = 0;
    for (int bit = 63; bit >= 0; --bit) {
        if (Compare(c, d) >= 0) {
            Subtract(c, d);
            q |= std::uint64_t{1} << bit;
        }
        ShiftRightOne(d);
    }
    return RoundToDouble(value.negative, q, -k, c.n != 0);
}

double Decimal64ToDouble(const unsigned char* value) noexcept {
    return DecimalToDouble(DecodeDecimal64(value));
}

double Decimal128ToDouble(const unsigned char* value) noexcept {
    return DecimalToDouble(DecodeDecimal128(value));
}

}  // namespace tav
