// power.h - raising a number to a power, as Power computes it.  Inline: on
// the integral path a call costs as much as the computation.
#ifndef TAVUDF_MYFUNCS_POWER_H
#define TAVUDF_MYFUNCS_POWER_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace tav {

// The x87 80-bit format on x86 and x86-64; elsewhere the widest floating
// type the platform has (aarch64: IEEE binary128, which holds every value of
// the x87 format exactly: same exponent range, 113 significant bits).
typedef long double Extended;

#if defined(__x86_64__) || defined(__i386__)
#define TAVUDF_X87 1
#else
#define TAVUDF_X87 0
#endif

// base^a by binary exponentiation from the lowest bit (no squaring after
// the last one), with the product mul.
template <typename V, typename Mul>
inline V PowerBySquaring(V base, std::uint32_t a, V one, Mul mul) noexcept {
    V result = one;
    V x = base;
    for (;;) {
        const bool bit = (a & 1u) != 0;
        a >>= 1;
        if (bit) result = mul(result, x);
        if (a == 0) break;
        x = mul(x, x);  // no squaring after the last bit
    }
    return result;
}

#if !TAVUDF_X87 || defined(__SIZEOF_INT128__)
// The x87 format's arithmetic in software, for targets without the unit
// (also built on x86-64, where the tests hold it to the unit itself):
// what an x87 product or quotient gives under the control word the servers
// run with (64-bit significand, round to nearest even), with its exponent
// range and its denormals, from exact integer arithmetic.  A finite value is
// sig * 2^lsb: sig < 2^64 has its top bit set, or lsb is kMinLsb (a
// denormal, or zero when sig is 0).
namespace x87 {

struct Value {
    std::uint64_t sig;
    std::int32_t lsb;
    bool neg;
    std::uint8_t kind;  // kFinite, kInf, kNaN
};
inline constexpr std::uint8_t kFinite = 0, kInf = 1, kNaN = 2;
inline constexpr std::int32_t kMinLsb = -16445;   // 2^-16382 * 2^-63
inline constexpr std::int32_t kMaxLsb = 16320;    // 2^16383 * 2^-63

typedef unsigned __int128 U128;

inline int TopBit(U128 m) noexcept {  // m != 0
    const std::uint64_t hi = static_cast<std::uint64_t>(m >> 64);
    return hi ? 127 - __builtin_clzll(hi) : 63 - __builtin_clzll(static_cast<std::uint64_t>(m));
}

// m * 2^e, plus a nonzero part below m's last bit when sticky, rounded once
// to the format (to nearest, ties to even; past the largest finite value
// infinite).
inline Value Round(bool neg, U128 m, std::int32_t e, bool sticky) noexcept {
    if (m == 0) return Value{0, kMinLsb, neg, kFinite};  // sticky alone: far below the denormals
    const std::int32_t top = TopBit(m) + e;
    std::int32_t lsb = top - 63 < kMinLsb ? kMinLsb : top - 63;
    const std::int32_t shift = lsb - e;
    U128 q;
    if (shift <= 0) {
        q = m << -shift;
    } else {
        bool half, rest;
        if (shift > 128) {
            q = 0, half = false, rest = true;
        } else if (shift == 128) {
            q = 0, half = (m >> 127) != 0, rest = (m << 1) != 0 || sticky;
        } else {
            q = m >> shift;
            half = ((m >> (shift - 1)) & 1) != 0;
            rest = (shift > 1 && (m << (129 - shift)) != 0) || sticky;
        }
        if (half && (rest || (q & 1) != 0)) ++q;
        if (q >> 64) q >>= 1, ++lsb;  // rounded up to 2^64
    }
    if (lsb > kMaxLsb) return Value{0, 0, neg, kInf};
    return Value{static_cast<std::uint64_t>(q), lsb, neg, kFinite};
}

inline Value Multiply(const Value& a, const Value& b) noexcept {
    const bool neg = a.neg != b.neg;
    if (a.kind == kNaN || b.kind == kNaN) return Value{0, 0, neg, kNaN};
    if (a.kind == kInf || b.kind == kInf) {
        const bool zero = (a.kind == kFinite && a.sig == 0) || (b.kind == kFinite && b.sig == 0);
        return Value{0, 0, neg, zero ? kNaN : kInf};
    }
    return Round(neg, static_cast<U128>(a.sig) * b.sig, a.lsb + b.lsb, false);
}

inline Value Reciprocal(const Value& a) noexcept {  // 1 / a
    if (a.kind == kNaN) return a;
    if (a.kind == kInf) return Value{0, kMinLsb, a.neg, kFinite};
    if (a.sig == 0) return Value{0, 0, a.neg, kInf};
    const int lead = __builtin_clzll(a.sig);  // a denormal's leading zeros
    const std::uint64_t d = a.sig << lead;
    // 2^127 / d lies in (2^63, 2^64]; two more quotient bits and the
    // remainder's sign decide the rounding.
    const U128 num = static_cast<U128>(1) << 127;
    const U128 q = num / d, r = num % d;
    const U128 q2 = (r << 2) / d, r2 = (r << 2) % d;
    return Round(a.neg, (q << 2) | q2, -(a.lsb - lead) - 127 - 2, r2 != 0);
}

#if !TAVUDF_X87
// The long double (binary128) holding a value, exactly, and back (rounded
// to the format: exact for every double).
inline Extended ToExtended(const Value& v) noexcept {
    static_assert(std::numeric_limits<Extended>::digits == 113, "binary128 long double");
    std::uint64_t hi, lo;
    if (v.kind == kNaN) {
        hi = 0x7fff800000000000ull, lo = 0;
    } else if (v.kind == kInf) {
        hi = 0x7fff000000000000ull, lo = 0;
    } else if (v.sig >> 63) {  // normal: exponent lsb + 63, the top bit implicit
        const std::uint64_t biased = static_cast<std::uint64_t>(v.lsb + 63 + 16383);
        hi = (biased << 48) | ((v.sig << 1) >> 16), lo = v.sig << 49;
    } else {  // denormal or zero: sig * 2^-16445 = (sig << 49) * 2^-16494
        hi = v.sig >> 15, lo = v.sig << 49;
    }
    if (v.neg) hi |= 1ull << 63;
    Extended r;
    const std::uint64_t words[2] = {lo, hi};  // little-endian
    __builtin_memcpy(&r, words, sizeof r);
    return r;
}

inline Value FromExtended(Extended x) noexcept {
    std::uint64_t words[2];
    __builtin_memcpy(words, &x, sizeof words);
    const std::uint64_t lo = words[0], hi = words[1];
    const bool neg = (hi >> 63) != 0;
    const std::uint32_t biased = static_cast<std::uint32_t>(hi >> 48) & 0x7fffu;
    const U128 frac = (static_cast<U128>(hi & 0xffffffffffffull) << 64) | lo;
    if (biased == 0x7fff) return Value{0, 0, neg, frac ? kNaN : kInf};
    if (biased == 0) return Round(neg, frac, -16494, false);
    return Round(neg, frac | (static_cast<U128>(1) << 112),
                 static_cast<std::int32_t>(biased) - 16383 - 112, false);
}

#endif  // !TAVUDF_X87
}  // namespace x87
#endif

// The x87 format's product and reciprocal, each rounded once to it: on x86
// the unit's own; elsewhere in software, on long doubles that hold values
// of the format.
inline Extended X87Multiply(Extended a, Extended b) noexcept {
#if TAVUDF_X87
    return a * b;
#else
    return x87::ToExtended(x87::Multiply(x87::FromExtended(a), x87::FromExtended(b)));
#endif
}

inline Extended X87Reciprocal(Extended a) noexcept {
#if TAVUDF_X87
    return 1 / a;
#else
    return x87::ToExtended(x87::Reciprocal(x87::FromExtended(a)));
#endif
}

// base^n by PowerBySquaring in the x87 format, then 1/result for n < 0: the
// same bits on every target.
inline Extended IntegralPower(Extended base, std::int32_t n) noexcept {
    if (n == 0) return 1;
    // |n| without overflow, also for INT32_MIN.
    const std::uint32_t a = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
#if TAVUDF_X87
    const Extended result = PowerBySquaring(base, a, Extended(1), [](Extended x, Extended y) { return x * y; });
    return n < 0 ? 1 / result : result;
#else
    const x87::Value one{1ull << 63, -63, false, x87::kFinite};
    const x87::Value result = PowerBySquaring(x87::FromExtended(base), a, one, x87::Multiply);
    return x87::ToExtended(n < 0 ? x87::Reciprocal(result) : result);
#endif
}

#if TAVUDF_X87 && defined(__GNUC__)
// The x87 operations of the general case, each one instruction, under the
// calling thread's control word.

inline Extended X87Ln2() noexcept {  // ln 2
    Extended r;
    __asm__("fldln2" : "=t"(r));
    return r;
}

inline Extended X87Log2e() noexcept {  // log2 e
    Extended r;
    __asm__("fldl2e" : "=t"(r));
    return r;
}

inline Extended X87Yl2x(Extended y, Extended x) noexcept {  // y * log2(x)
    Extended r;
    __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}

inline Extended X87Rndint(Extended x) noexcept {  // x rounded to an integer
    Extended r;
    __asm__("frndint" : "=t"(r) : "0"(x));
    return r;
}

inline Extended X87F2xm1(Extended x) noexcept {  // 2^x - 1, |x| <= 1
    Extended r;
    __asm__("f2xm1" : "=t"(r) : "0"(x));
    return r;
}

inline Extended X87Scale(Extended x, Extended k) noexcept {  // x * 2^trunc(k)
    Extended r;
    __asm__("fscale" : "=t"(r) : "0"(x), "u"(k));
    return r;
}

// 2^(exponent * ln(base) * log2 e) on the x87 unit: t = exponent * ln 2 *
// log2(base) * log2 e is split into its nearest integer k and f = t - k, and
// 2^f is scaled by 2^k, so an infinite t gives NaN.  Targets without an x87
// unit take the same steps in their widest format.
inline Extended GeneralPower(Extended base, Extended exponent) noexcept {
    const Extended x = exponent * X87Yl2x(X87Ln2(), base);
    const Extended t = x * X87Log2e();
    const Extended k = X87Rndint(t);
    const Extended f = t - k;  // infinite t: inf - inf = NaN
    return X87Scale(X87F2xm1(f) + 1, k);
}
#else
#if defined(__aarch64__) && defined(__GLIBC__)
// The C library's pow at the version every aarch64 glibc has (2.17; the
// default one is 2.29's): the same function, and the modules keep their
// floor.
extern "C" double tavudf_pow_v0(double, double);
__asm__(".symver tavudf_pow_v0, pow@GLIBC_2.17");
inline double LibraryPow(double b, double e) noexcept { return tavudf_pow_v0(b, e); }
#else
inline double LibraryPow(double b, double e) noexcept { return std::pow(b, e); }
#endif

// Portable form of the same steps for targets without an x87 unit.  On a
// positive finite base and a finite exponent, both doubles, the x87 steps
// round to within 1 ulp of the exact power, as the C library's pow does
// (glibc's: within 0.52 ulp), so that the two differ by 1 ulp at most
// (test/arm64 measures how often): pow is taken there, 18 times faster
// than the steps in binary128 under emulation.  Every other operand takes
// the steps, and gets what the x87 unit gives (NaN for an infinite t).
inline Extended GeneralPower(Extended base, Extended exponent) noexcept {
    const double b = static_cast<double>(base), e = static_cast<double>(exponent);
    if (b > 0 && b <= std::numeric_limits<double>::max() && std::fabs(e) <= std::numeric_limits<double>::max() &&
        static_cast<Extended>(b) == base && static_cast<Extended>(e) == exponent)
        return LibraryPow(b, e);
    const Extended ln2 = 0.693147180559945309417232121458176568L;
    const Extended log2e = 1.442695040888963407359924681001892137L;
    const Extended x = exponent * (ln2 * std::log2(base));
    const Extended t = x * log2e;
    const Extended k = std::nearbyint(t);
    const Extended f = t - k;
    if (!std::isfinite(k)) return f;  // NaN, as on the x87 unit
    const Extended clamped = k > 100000 ? 100000 : (k < -100000 ? -100000 : k);
    return std::scalbn(std::exp2(f), static_cast<int>(clamped));
}
#endif

// The parity of an exponent beyond the 32-bit range: 0 when it is an even
// integer, 1 when odd, -1 when it is not an integer (or not finite).  Exact
// for doubles, the x87 format and binary128: |e| / 2 is exact, from
// 2^digits on every value is an even integer, and below that a value of
// 2^64 or more is hi * 2^64 + lo with lo its exact remainder (same parity).
template <typename T>
inline int ExponentParity(T e) noexcept {
    static_assert(std::numeric_limits<T>::digits <= 113, "a format whose integers reach past 2^113");
    constexpr T kAllEven = [] {  // 2^digits
        T v = 1;
        for (int i = 0; i < std::numeric_limits<T>::digits; ++i) v *= 2;
        return v;
    }();
    T a = e < 0 ? -e : e;
    if (!(a < T(18446744073709551616.0))) {  // 2^64
        if (!(a < kAllEven))
            return a == a && a != std::numeric_limits<T>::infinity() ? 0 : -1;
        const T hi = static_cast<T>(static_cast<std::uint64_t>(a / T(18446744073709551616.0)));
        a = a - hi * T(18446744073709551616.0);
    }
    const T half = a / 2;
    const std::int64_t h = static_cast<std::int64_t>(half);  // half < 2^63
    if (static_cast<T>(h) == half) return 0;
    return static_cast<T>(h) * 2 + 1 == a ? 1 : -1;
}

// base^exponent in the extended format, the first rule that applies:
//   exponent = 0                                      1 (also 0^0, NaN^0)
//   base = 0 and exponent > 0                         +0
//   exponent integral and |exponent| <= 2^31 - 1      IntegralPower
//   base < 0 and exponent integral (beyond 2^31 - 1)  |base|^exponent by
//                                                     GeneralPower, negated
//                                                     for an odd exponent
//   otherwise                                         GeneralPower
// No domain checks; the calling thread's floating-point settings apply and
// are never changed.  The operands are Extended, or doubles for Power: the
// rules then decide on the doubles themselves, which gives the same result
// (widening is exact and changes no comparison or truncation) and leaves
// the x87 control word alone, which converting an Extended to an integer
// would switch twice.
template <typename T>
    requires std::is_same_v<T, Extended> || std::is_same_v<T, double>
inline Extended RealPower(T base, T exponent) noexcept {
    if (exponent == 0) return 1;                   // also 0^0 and NaN^0
    if (base == 0 && exponent > 0) return 0;       // +0
    if (std::fabs(exponent) <= T(2147483647.0)) {  // false for NaN and infinities
        const std::int32_t n = static_cast<std::int32_t>(exponent);
        if (static_cast<T>(n) == exponent) return IntegralPower(base, n);
    } else if (base < 0) {  // a negative base: only an integral exponent gives a number
        const int parity = ExponentParity(exponent);
        if (parity >= 0) {
            const Extended magnitude = GeneralPower(-static_cast<Extended>(base), exponent);
            return parity ? -magnitude : magnitude;
        }
    }
    return GeneralPower(base, exponent);
}

// What Power computes: RealPower of the two doubles, rounded once to double.
inline double Power(double base, double exponent) noexcept {
    return static_cast<double>(RealPower(base, exponent));
}

// Whether a result r of Power has a FLOAT (single) value: false for NaN, the
// infinities and a finite double that rounds beyond the largest single.
// Both modules test a FLOAT result with this where they decide what such a
// result becomes (the legacy Power: NULL; the UDR routine: an error).
inline bool FitsSingle(double r) noexcept {
    return std::isfinite(static_cast<float>(r));
}

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_POWER_H
