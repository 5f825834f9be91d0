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
// type the platform has.
typedef long double Extended;

// base^n by binary exponentiation from the lowest bit (no squaring after the
// last one), then 1/result for n < 0.
inline Extended IntegralPower(Extended base, std::int32_t n) noexcept {
    Extended result = 1;
    if (n == 0) return result;
    // |n| without overflow, also for INT32_MIN.
    std::uint32_t a = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    Extended x = base;
    for (;;) {
        const bool bit = (a & 1u) != 0;
        a >>= 1;
        if (bit) result = result * x;
        if (a == 0) break;
        x = x * x;  // no squaring after the last bit
    }
    if (n < 0) result = 1 / result;
    return result;
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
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
// Portable form of the same steps for targets without an x87 unit.
inline Extended GeneralPower(Extended base, Extended exponent) noexcept {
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
// for doubles and the x87 format: |e| / 2 is exact, and from 2^64 on every
// value of either is an even integer.
template <typename T>
inline int ExponentParity(T e) noexcept {
    static_assert(std::numeric_limits<T>::digits <= 64, "a format whose integers reach past 2^64");
    const T a = e < 0 ? -e : e;
    if (!(a < T(18446744073709551616.0)))                 // 2^64
        return a == a && a != std::numeric_limits<T>::infinity() ? 0 : -1;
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
