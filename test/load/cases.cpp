// cases.cpp - see cases.h.
#include "cases.h"

#include <cmath>
#include <cstdio>

#include "reference.h"

namespace load {

// Builds test inputs backwards from answers known in advance. IntegralCase and RootCase draw a
// base and an exponent as odd integers times powers of two and work out the result from integer
// powers and ldexp. Encode then puts both operands into their SQL types or reports that they do
// not fit, in which case MakePowerCase draws again. The randomness comes from the Rng passed
// along, so the order and number of draws are part of the data: adding or moving one changes the
// values after it. MakeRow seeds its own generator from seed and id, so a row can be rebuilt
// alone.
std::uint64_t Rng::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// An n of 0 gives 0 and leaves the state alone, so such a call does not shift later draws.
std::uint64_t Rng::Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }

// Needs lo <= hi. Both ends can come out: Range(-6, 16) asks Below(23) for 0 to 22 and adds -6.
std::int64_t Rng::Range(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(hi - lo) + 1));
}

const char* SqlName(NumType t) {
    switch (t) {
        case NumType::Smallint: return "SMALLINT";
        case NumType::Integer: return "INTEGER";
        case NumType::Bigint: return "BIGINT";
        case NumType::Numeric4_1: return "NUMERIC(4,1)";
        case NumType::Numeric9_2: return "NUMERIC(9,2)";
        case NumType::Numeric18_4: return "NUMERIC(18,4)";
        case NumType::Float: return "FLOAT";
        case NumType::Double: return "DOUBLE PRECISION";
    }
    return "?";
}

int DecimalDigits(NumType t) {
    switch (t) {
        case NumType::Numeric4_1: return 1;
        case NumType::Numeric9_2: return 2;
        case NumType::Numeric18_4: return 4;
        default: return 0;
    }
}

int StorageBytes(NumType t) {
    switch (t) {
        case NumType::Smallint:
        case NumType::Numeric4_1: return 2;
        case NumType::Integer:
        case NumType::Numeric9_2: return 4;
        case NumType::Bigint:
        case NumType::Numeric18_4: return 8;
        default: return 0;
    }
}

// Prints what is really sent: %a shows the exact bits of a floating value, and a decimal appears
// as its scaled integer, so 2.50 in NUMERIC(9,2) reads "stored 250".
std::string Describe(const Num& n) {
    char buf[96];
    if (n.null)
        std::snprintf(buf, sizeof buf, "NULL %s", SqlName(n.type));
    else if (n.type == NumType::Float || n.type == NumType::Double)
        std::snprintf(buf, sizeof buf, "%s %a", SqlName(n.type), n.real);
    else
        std::snprintf(buf, sizeof buf, "%s stored %lld", SqlName(n.type),
                      static_cast<long long>(n.stored));
    return buf;
}

namespace {

// Integers up to this bound are exact as doubles, which is why powers and scaled decimals are kept
// below it.
constexpr std::uint64_t kTwo53 = 1ull << 53;

// +-m * 2^k with m odd, or m = 0.
struct Exact {
    bool negative;
    std::uint64_t m;
    int k;
};

// Moves factors of two from m to k, so 12 * 2^0 becomes 3 * 2^2. Encode relies on m being odd when
// it tests what fits. Zero returns early because the loop would never end on it.
Exact Normalize(bool negative, std::uint64_t m, int k) {
    if (m == 0) return Exact{negative, 0, 0};
    while ((m & 1) == 0) {
        m >>= 1;
        ++k;
    }
    return Exact{negative, m, k};
}

int BitLength(std::uint64_t m) {
    int n = 0;
    for (; m != 0; m >>= 1) ++n;
    return n;
}

// Stores v in type t, exactly, if it can: see cases.h.
bool Encode(NumType t, Exact v, Num& out) {
    out.type = t;
    out.null = false;
    out.stored = 0;
    out.real = 0;
    if (t == NumType::Float || t == NumType::Double) {
        const bool single = t == NumType::Float;
        if (v.m != 0) {
            // An odd m needs all its bits in the significand: 24 for FLOAT, 53 for DOUBLE
            // PRECISION.
            if (v.m >= (single ? (1ull << 24) : kTwo53)) return false;
            // The binary exponent of the leading bit. For 10 = 5 * 2^1 it is 1 + 3 - 1 = 3, as 10
            // = 1.25 * 2^3. The limits on the next line admit normal numbers only, no subnormals.
            const int top = v.k + BitLength(v.m) - 1;
            if (single ? (top < -126 || top > 127) : (top < -1022 || top > 1023)) return false;
        }
        const double magnitude = std::ldexp(static_cast<double>(v.m), v.k);
        out.real = v.negative ? -magnitude : magnitude;
        return true;
    }
    const int digits = DecimalDigits(t);
    // Zero is stored as 0 at any scale, and its sign is lost here, unlike in the floating types
    // above.
    if (v.m == 0) return true;
    // The stored integer is m * 5^digits * 2^(k + digits), and with m odd it is whole only if the
    // last power is not negative. 0.25 (m = 1, k = -2) fails in NUMERIC(4,1), where the sum is -1,
    // but in NUMERIC(9,2) it becomes 25.
    if (v.k + digits < 0) return false;
    unsigned __int128 odd = v.m;
    for (int i = 0; i < digits; ++i) odd *= 5;
    if (odd >= kTwo53) return false;  // exact as a double, and each division by ten exact
    const int shift = v.k + digits;
    // A shift of 63 or more exceeds a signed 64-bit integer anyway, and the bound keeps the shift
    // below within 128 bits.
    if (shift > 62) return false;
    const unsigned __int128 stored = odd << shift;
    std::uint64_t max;
    switch (StorageBytes(t)) {
        case 2: max = 32767; break;
        case 4: max = 2147483647; break;
        default: max = 9223372036854775807ull; break;
    }
    // Compares the magnitude, so the most negative value of a type, such as -32768, is turned down
    // too. In return the negation below cannot overflow.
    if (stored > max) return false;
    out.stored = v.negative ? -static_cast<std::int64_t>(stored) : static_cast<std::int64_t>(stored);
    return true;
}

// m^n when it is below 2^53, else 0.
std::uint64_t ExactPower(std::uint64_t m, std::uint64_t n) {
    unsigned __int128 r = 1;
    for (std::uint64_t i = 0; i < n; ++i) {
        r *= m;
        if (r >= kTwo53) return 0;
    }
    return static_cast<std::uint64_t>(r);
}

// Sets the top and the bottom bit, so the result has exactly the given length: 4 bits give 9, 11,
// 13 or 15.
std::uint64_t RandomOdd(Rng& rng, int bits) {
    if (bits <= 1) return 1;
    return (1ull << (bits - 1)) | (rng.Below(1ull << (bits - 1)) | 1);
}

// An integral exponent n: base +-m * 2^k, result +-m^n * 2^(kn).
bool IntegralCase(Rng& rng, Exact& base, Exact& exponent, double& expected) {
    const unsigned r = static_cast<unsigned>(rng.Below(100));
    std::uint64_t m;
    if (r < 6) m = 0;
    else if (r < 22) m = 1;
    else if (r < 60) m = RandomOdd(rng, static_cast<int>(rng.Range(2, 8)));
    else m = RandomOdd(rng, static_cast<int>(rng.Range(9, 26)));
    // Mostly small scales that fit many column types. The wide ones reach towards the ends of the
    // floating ranges and are often rejected by Encode for the narrower types.
    int k = static_cast<int>(rng.Chance(85) ? rng.Range(-6, 16) : rng.Range(-400, 400));
    bool negative = rng.Chance(30);
    if (m == 0) k = 0;

    std::int64_t n;
    const bool huge = rng.Chance(10);
    if (m == 0 || (m == 1 && k == 0)) {
        if (huge) {
            // Beyond 32 bits: the general rule, 1 and 0 stay exact.  -1 would
            // give NaN there, which the server refuses.
            n = static_cast<std::int64_t>(RandomOdd(rng, static_cast<int>(rng.Range(1, 8))))
                << rng.Range(31, 40);
            negative = false;
        } else {
            // Powers of 0, 1 and -1 cannot grow, so here n may run up to the largest 32-bit
            // integer.
            n = rng.Chance(50) ? rng.Range(0, 30000) : rng.Range(0, 2147483647);
        }
        if (m == 1 && rng.Chance(50)) n = -n;  // 0 ^ -n would be infinite
    } else if (m == 1) {
        // k is not 0 here, as the branch above took that case, so the division is defined. The
        // result is 2^(kn), and |kn| <= 1000 keeps it a normal double: k = -6 gives a limit of 166
        // and at most 2^996.
        const std::int64_t limit = 1000 / std::abs(k);
        n = rng.Range(-limit, limit);
    } else {
        std::int64_t maxN = 0;
        while (ExactPower(m, static_cast<std::uint64_t>(maxN + 1)) != 0) ++maxN;
        // m^n < 2^53 and |kn| <= 940 keep the result a normal double.
        if (k != 0 && maxN > 940 / std::abs(k)) maxN = 940 / std::abs(k);
        // n is never negative here, because 1/m for an odd m above 1 has no finite binary form.
        // For m = 3 and k = 0 it reaches 33, since 3^34 passes 2^53.
        n = rng.Range(0, maxN);
    }

    base = Normalize(negative, m, k);
    exponent = Normalize(n < 0, static_cast<std::uint64_t>(n < 0 ? -n : n), 0);
    if (n == 0) {
        // Tested before the zero base, so 0 ^ 0 expects 1.
        expected = 1;
    } else if (m == 0) {
        expected = 0;  // +0, also for a negative zero base
    } else {
        const std::uint64_t a = static_cast<std::uint64_t>(n < 0 ? -n : n);
        const double magnitude =
            m == 1 ? std::ldexp(1.0, static_cast<int>(k * n))
                   : std::ldexp(static_cast<double>(ExactPower(m, a)), static_cast<int>(k * n));
        // Only an odd exponent keeps the sign: (-3 * 2^1)^3 is -(27 * 2^3) = -216.
        expected = negative && (a & 1) ? -magnitude : magnitude;
    }
    return true;
}

// A root: base (q * 2^k)^d, exponent p/d, result (q * 2^k)^p.
bool RootCase(Rng& rng, Exact& base, Exact& exponent, double& expected) {
    const int d = rng.Chance(50) ? 2 : 4;
    // The upper bounds keep q^d below 2^53: 9000^4 is about 6.56e15 against 9.01e15. Wider ones
    // would make the test on qd reject draws.
    const std::uint64_t q = rng.Chance(30) ? 1 : static_cast<std::uint64_t>(rng.Range(2, d == 2 ? 100000 : 9000));
    const int k = static_cast<int>(rng.Range(-8, 8));
    int p = rng.Chance(50) ? 1 : 3;
    if (q == 1 && rng.Chance(50)) p = -p;  // exact only for powers of two
    const std::uint64_t qd = ExactPower(q, static_cast<std::uint64_t>(d));
    const std::uint64_t qp = ExactPower(q, static_cast<std::uint64_t>(p < 0 ? -p : p));
    if (qd == 0 || qp == 0) return false;
    // The general rule's error grows with |exponent * log2(base)|; within
    // 60 it stays far below half a unit in the last place of a double.
    if (std::abs(p) * std::fabs(std::log2(static_cast<double>(q)) + k) > 60) return false;
    base = Normalize(false, qd, k * d);
    // Dividing by d only lowers the power of two: 3/4 is 3 * 2^-2. An integer column cannot hold
    // it, so for such an exponent type the caller has to draw until IntegralCase supplies a pair.
    exponent = Normalize(p < 0, static_cast<std::uint64_t>(p < 0 ? -p : p), d == 2 ? -1 : -2);
    expected = p > 0 ? std::ldexp(static_cast<double>(qp), k * p) : std::ldexp(1.0, k * p);
    return true;
}

}  // namespace

PowerCase MakePowerCase(Rng& rng, NumType baseType, NumType exponentType) {
    PowerCase c;
    const bool nullBase = rng.Chance(3), nullExponent = rng.Chance(3);
    if (nullBase || nullExponent) {
        // A NULL operand still needs its type for binding. Encode resets the null flag, so the
        // flags are set after it; the placeholder 2 fits all the types.
        Encode(baseType, Exact{false, 1, 1}, c.base);
        Encode(exponentType, Exact{false, 1, 1}, c.exponent);
        c.base.null = nullBase;
        c.exponent.null = nullExponent;
        c.nullResult = true;
        return c;
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        Exact b{}, e{};
        double expected = 0;
        const bool made = rng.Chance(75) ? IntegralCase(rng, b, e, expected)
                                         : RootCase(rng, b, e, expected);
        // A failed Encode has already overwritten its output, which does no harm because the next
        // attempt, or the 1 ^ 0 after the loop, fills both operands again.
        if (made && Encode(baseType, b, c.base) && Encode(exponentType, e, c.exponent)) {
            c.expected = expected;
            return c;
        }
    }
    Encode(baseType, Exact{false, 1, 0}, c.base);
    Encode(exponentType, Exact{false, 0, 0}, c.exponent);
    c.expected = 1;
    return c;
}

FdomCase MakeFdomCase(Rng& rng) {
    FdomCase c;
    c.null = rng.Chance(3);
    std::int64_t day;
    const unsigned r = static_cast<unsigned>(rng.Below(100));
    if (r < 2) {
        day = rng.Chance(50) ? reference::kFirstDay : reference::kLastDay;
    } else if (r < 20) {
        const std::int64_t y = rng.Range(1, 9999);
        const auto m = static_cast<unsigned>(rng.Range(1, 12));
        day = reference::ServerDayOfCivil(y, m, rng.Chance(50) ? 1 : reference::DaysInMonth(y, m));
    } else {
        day = rng.Range(reference::kFirstDay, reference::kLastDay);
    }
    // Noon is 432000000 in units of 1/10,000 s, and 863999999 is the last unit of the day.
    static constexpr std::uint32_t kEdgeTimes[] = {0, 1, 9, 10, 432000000, 863999990, 863999999};
    const std::uint32_t time =
        rng.Chance(20) ? kEdgeTimes[rng.Below(sizeof kEdgeTimes / sizeof kEdgeTimes[0])]
                       : static_cast<std::uint32_t>(rng.Below(reference::kUnitsPerDay));
    c.in = Timestamp{static_cast<std::int32_t>(day), time};
    c.expected = Timestamp{static_cast<std::int32_t>(reference::FirstOfMonth(day)),
                           reference::FdomTime(time)};
    return c;
}

TextCase MakeTextCase(Rng& rng, std::size_t maxLength, TextBytes bytes) {
    TextCase c;
    c.null = rng.Chance(3);
    if (c.null) return c;  // LIMPA(NULL) is '', STRBLOB(NULL) an empty blob
    const unsigned r = static_cast<unsigned>(rng.Below(100));
    std::size_t length;
    if (r < 5) length = 0;
    else if (r < 65) length = static_cast<std::size_t>(rng.Range(1, 40));
    else if (r < 95) length = static_cast<std::size_t>(rng.Range(41, 400));
    else length = static_cast<std::size_t>(rng.Range(401, static_cast<std::int64_t>(maxLength)));
    // Lengths are bytes. With a limit of 200, a draw of 350 from the middle band is cut to 200
    // here.
    if (length > maxLength) length = maxLength;
    static const char kAlnum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static const char* const kUtf8[] = {"\xC3\xA3", "\xC3\xA7", "\xC3\x89", "\xE2\x82\xAC",
                                        "\xF0\x9F\x98\x80", "\xD0\x96"};
    while (c.text.size() < length) {
        const unsigned kind = static_cast<unsigned>(rng.Below(100));
        if (kind < 40) {
            c.text += kAlnum[rng.Below(62)];
        } else if (kind < 60) {
            char ch;
            // Draws printable ASCII again until it is neither a letter nor a digit.
            do ch = static_cast<char>(rng.Range(0x20, 0x7E));
            while ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'));
            c.text += ch;
        } else if (kind < 72) {
            // Starts at 1 because a NUL would end the C string given to KeepAlnum below. The space
            // is already covered by the branch above, so its place goes to DEL.
            const auto ch = static_cast<char>(rng.Range(1, 0x20));
            c.text += ch == 0x20 ? '\x7F' : ch;
        } else if (kind < 88 || bytes == TextBytes::Utf8) {
            const std::string seq = kUtf8[rng.Below(6)];
            // A sequence that does not fit ends the text a few bytes short instead of being split,
            // which would make it malformed.
            if (c.text.size() + seq.size() > length) break;
            c.text += seq;
        } else {
            c.text += static_cast<char>(rng.Range(0x80, 0xFF));
        }
    }
    c.limpa = reference::KeepAlnum(c.text.c_str());
    c.blob = c.text;
    return c;
}

bool IsUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned c = *p++;
        if (c < 0x80) continue;
        int more;
        std::uint32_t cp, min;
        // min is the smallest code point that needs this many bytes. C0 AF decodes to 0x2F, below
        // 0x80, and so is refused as too long a form.
        if (c >= 0xC0 && c < 0xE0) more = 1, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c < 0xF0) more = 2, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c < 0xF8) more = 3, cp = c & 0x07, min = 0x10000;
        else return false;
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i] & 0x3F);
        }
        p += more;
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    return true;
}

Row MakeRow(std::uint64_t seed, std::int32_t id, TextBytes bytes) {
    // Filling the table and checking it later both call this with the same seed, id and bytes, so
    // the expected answers need not be stored anywhere.
    Rng rng(seed ^ (static_cast<std::uint64_t>(id) * 0xD1B54A32D192ED03ull));
    Row row;
    row.id = id;
    for (int i = 0; i < kRowPowers; ++i)
        row.power[i] = MakePowerCase(rng, kRowPowerTypes[i][0], kRowPowerTypes[i][1]);
    row.fdom = MakeFdomCase(rng);
    row.text = MakeTextCase(rng, rng.Chance(90) ? 200 : kMaxText, bytes);
    return row;
}

// Operands are kept as doubles, which hold these integers exactly. Client::Refused binds any type
// other than DOUBLE PRECISION as a plain integer, so a fractional operand must be declared DOUBLE
// PRECISION.
const RefusedCase kRefusedCases[] = {
    {"DOUBLE PRECISION", "DOUBLE PRECISION", -8.0, 0.5, true},  // negative base, fractional exponent
    {"INTEGER", "INTEGER", 0.0, -2.0, false},                   // 1 / 0
    {"DOUBLE PRECISION", "INTEGER", 10.0, 400.0, false},        // beyond the double range
    {"INTEGER", "BIGINT", -2.0, 3000000001.0, false},           // odd exponent beyond 32 bits: -inf
    {"INTEGER", "DOUBLE PRECISION", 0.0, -0.5, true},           // 0 ^ -0.5
};
// The header declares the array without a size, so its users cannot count the entries themselves.
const int kRefusedCaseCount = sizeof kRefusedCases / sizeof kRefusedCases[0];

}  // namespace load
