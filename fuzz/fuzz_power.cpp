// Power on arbitrary descriptors: any type code, scale, flags and value
// bytes, null addresses, and both arguments the same record.
//
// Input: byte 0 picks null addresses, a shared record and the result type;
// then the base and the exponent records (type, scale, length, sub-type,
// flags, 8 value bytes each), then the result's type, scale and flags, then
// 8 more value bytes each for the base and the exponent (the upper half of
// Firebird 4's 16-byte INT128 and DECFLOAT(34)).
// Every value area is exactly as large as its type (none for a type the
// module does not handle), so AddressSanitizer sees any access beyond it.
//
// Checked: the arguments are untouched; a NULL result is flags = 1 and
// nothing else written; otherwise flags untouched, scale 0 and the value
// exact where the answer is known exactly (x^0, 0^x, +-1, infinities and
// zeros, integral powers of small odd multiples of powers of two), NaN
// where the rules give NaN, and elsewhere within the error bound of 80-bit
// arithmetic of an independent powl.  INT128 and DECFLOAT operands are
// read for the reference through decimal text and strtod (decfloat.h).  A
// FLOAT result is the (checked) DOUBLE PRECISION result rounded to single,
// or, where that single is not finite, NULL: flags = 1, scale 0, no value
// written.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decfloat.h"
#include "myfuncs.h"
#include "tavUDF.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size, pos = 0;
    std::uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    void Bytes(void* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) static_cast<std::uint8_t*>(out)[i] = Byte();
    }
};

[[noreturn]] void Fail(const char* what, double got = 0, long double want = 0) {
    std::fprintf(stderr, "fuzz_power: %s (got %a, want %La)\n", what, got, want);
    std::abort();
}

std::size_t WidthOf(std::uint8_t dtype) {
    switch (dtype) {
        case dtype_short: return 2;
        case dtype_long: case dtype_real: return 4;
        case dtype_int64: case dtype_double: case dtype_dec64: return 8;
        case dtype_int128: case dtype_dec128: return 16;
        default: return 0;
    }
}

// A descriptor and a heap value area of exactly its type's width.
struct Arg {
    PARAMDSC desc{};
    std::unique_ptr<std::uint8_t[]> area;
    std::size_t width = 0;
    void Read(Reader& r) {
        desc.dsc_dtype = r.Byte();
        desc.dsc_scale = static_cast<signed char>(r.Byte());
        r.Bytes(&desc.dsc_length, 2);
        r.Bytes(&desc.dsc_sub_type, 2);
        r.Bytes(&desc.dsc_flags, 2);
        r.Bytes(value, 8);
        width = WidthOf(desc.dsc_dtype);
        area.reset(new std::uint8_t[width]);
        std::memcpy(area.get(), value, width < 8 ? width : 8);
        desc.dsc_address = area.get();
    }
    // The upper half of a 16-byte value, read after the result's fields.
    void ReadHigh(Reader& r) {
        r.Bytes(value + 8, 8);
        if (width == 16) std::memcpy(area.get() + 8, value + 8, 8);
    }
    std::uint8_t value[16] = {};
};

// The value a handled descriptor stands for: integers with their scale,
// one multiplication or division by ten at a time.
bool ReadValue(const PARAMDSC& d, double& v) {
    std::int64_t n;
    switch (d.dsc_dtype) {
        case dtype_short: { std::int16_t s; std::memcpy(&s, d.dsc_address, 2); n = s; break; }
        case dtype_long: { std::int32_t l; std::memcpy(&l, d.dsc_address, 4); n = l; break; }
        case dtype_int64: std::memcpy(&n, d.dsc_address, 8); break;
        case dtype_real: { float f; std::memcpy(&f, d.dsc_address, 4); v = f; return true; }
        case dtype_double: std::memcpy(&v, d.dsc_address, 8); return true;
        case dtype_dec64: v = reference::ParseDecimal(reference::DecFloatText(d.dsc_address, false)); return true;
        case dtype_dec128: v = reference::ParseDecimal(reference::DecFloatText(d.dsc_address, true)); return true;
        case dtype_int128: {
            std::uint64_t w[2];
            std::memcpy(w, d.dsc_address, 16);
            v = reference::ParseDecimal(reference::Int128Text(w[0], w[1]));
            for (int s = d.dsc_scale; s < 0; ++s) v /= 10;
            for (int s = d.dsc_scale; s > 0; --s) v *= 10;
            return true;
        }
        default: return false;
    }
    v = static_cast<double>(n);
    for (int s = d.dsc_scale; s < 0; ++s) v /= 10;
    for (int s = d.dsc_scale; s > 0; --s) v *= 10;
    return true;
}

// The exact result of an integral power, where it can be had from integer
// arithmetic: b = +-m * 2^k, m odd, m^n below 2^64 and a normal double.
bool ExactIntegralPower(double b, std::int32_t n, double& out) {
    if (n < 0 || b == 0 || !std::isfinite(b)) return false;
    int e;
    const double frac = std::frexp(std::fabs(b), &e);  // |b| = frac * 2^e
    auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    int k = e - 53;
    while ((m & 1) == 0) { m >>= 1; ++k; }
    const long long kn = static_cast<long long>(k) * n;
    if (kn < -4000 || kn > 4000) return false;  // far outside the double range
    unsigned __int128 p = 1;
    for (std::int32_t i = 0; i < n && m != 1; ++i) {
        p *= m;
        if (p >> 64) return false;
    }
    const double scaled =
        std::ldexp(static_cast<double>(static_cast<std::uint64_t>(p)), static_cast<int>(kn));
    if (!std::isnormal(scaled)) return false;
    out = (b < 0 && (n & 1)) ? -scaled : scaled;
    return true;
}

// |got - want| within the bound, for a double result.
bool Close(double got, long double want, long double relative) {
    const long double max = DBL_MAX;
    const long double tiny = 0x1p-1074L;
    if (std::isnan(got) || std::isnan(want)) return false;
    if (std::isinf(got))
        return std::signbit(got) == std::signbit(want) && std::fabs(want) >= max * (1 - relative);
    return std::fabs(static_cast<long double>(got) - want) <= std::fabs(want) * relative + tiny;
}

void CheckValue(double b, double e, double got) {
    const auto same = [&](double want) {
        return std::memcmp(&got, &want, sizeof got) == 0 || (std::isnan(got) && std::isnan(want));
    };
    const long double rounding = 0x1p-53L;
    if (e == 0) { if (!same(1.0)) Fail("x^0 is not 1", got, 1); return; }
    if (b == 0 && e > 0) { if (!same(0.0)) Fail("0^x (x > 0) is not +0", got, 0); return; }
    if (std::isnan(b) || std::isnan(e)) { if (!std::isnan(got)) Fail("NaN operand, no NaN", got); return; }

    if (std::fabs(e) <= 2147483647.0 && e == std::trunc(e)) {
        const auto n = static_cast<std::int32_t>(e);
        const bool odd = (n & 1) != 0;
        double want;
        if (std::isinf(b) || b == 0) {
            // (+-inf)^n and (+-0)^n for n < 0: infinities and zeros, signed
            const bool big = std::isinf(b) == (n > 0);
            want = big ? HUGE_VAL : 0.0;
            if (odd && std::signbit(b)) want = -want;
            if (!same(want)) Fail("power of zero or infinity", got, want);
            return;
        }
        if (std::fabs(b) == 1) {
            want = (b < 0 && odd) ? -1.0 : 1.0;
            if (!same(want)) Fail("power of +-1", got, want);
            return;
        }
        if (ExactIntegralPower(b, n, want)) {
            if (!same(want)) Fail("exact integral power", got, want);
            return;
        }
        // Binary exponentiation: |n| squarings and products, each rounded
        // to 64 bits, relative errors adding up with the exponent.
        const long double bound = (std::fabs(static_cast<long double>(n)) + 64) * 0x1p-62L + rounding;
        const long double ref = powl(static_cast<long double>(b), static_cast<long double>(n));
        if (!Close(got, ref, bound)) Fail("integral power out of bounds", got, ref);
        return;
    }

    // A negative finite base with an integral exponent beyond 32 bits: the
    // general rule on |b|, negated for an odd exponent.
    if (b < 0 && !std::isinf(b) && !std::isinf(e) && e == std::trunc(e)) {
        const bool odd = std::fmod(e, 2.0) != 0;
        const long double t = static_cast<long double>(e) * log2l(static_cast<long double>(-b));
        const long double bound = (std::fabs(t) + 8) * 0x1p-62L + rounding;
        const long double magnitude = powl(static_cast<long double>(-b), static_cast<long double>(e));
        const long double ref = odd ? -magnitude : magnitude;
        if (!Close(got, ref, bound)) Fail("negative base, integral exponent out of bounds", got, ref);
        if (std::signbit(got) != odd) Fail("negative base, integral exponent: wrong sign", got, ref);
        return;
    }

    // The general rule: 2^(e * log2 b).
    if (b < 0 || std::isinf(b) || std::isinf(e) || b == 0) {
        if (!std::isnan(got)) Fail("general rule should give NaN", got);
        return;
    }
    const long double t = static_cast<long double>(e) * log2l(static_cast<long double>(b));
    const long double bound = (std::fabs(t) + 8) * 0x1p-62L + rounding;
    const long double ref = powl(static_cast<long double>(b), static_cast<long double>(e));
    if (!Close(got, ref, bound)) Fail("general power out of bounds", got, ref);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    const std::uint8_t mode = r.Byte();
    Arg base, exponent;
    base.Read(r);
    exponent.Read(r);

    PARAMDSC result{};
    const unsigned kind = (mode >> 3) & 3;
    result.dsc_dtype = kind == 1 ? dtype_real : kind == 2 ? r.Byte() : dtype_double;
    if (kind != 2) r.Byte();
    result.dsc_scale = static_cast<signed char>(r.Byte());
    r.Bytes(&result.dsc_flags, 2);
    base.ReadHigh(r);
    exponent.ReadHigh(r);
    result.dsc_length = 0x5A5A;
    result.dsc_sub_type = 0x3C3C;
    const std::size_t resultWidth =
        result.dsc_dtype == dtype_real ? 4 : result.dsc_dtype == dtype_double ? 8 : 0;
    std::unique_ptr<std::uint8_t[]> resultArea(new std::uint8_t[resultWidth]);
    std::memset(resultArea.get(), 0xA5, resultWidth);
    result.dsc_address = resultArea.get();
    const PARAMDSC resultBefore = result;

    PARAMDSC* b = (mode & 1) ? nullptr : &base.desc;
    PARAMDSC* e = (mode & 2) ? nullptr : (mode & 4) ? b : &exponent.desc;
    const Arg* eArg = (mode & 4) ? &base : &exponent;

    // Copies, to see that the arguments stay as they were.
    const PARAMDSC baseBefore = base.desc, exponentBefore = exponent.desc;
    std::uint8_t baseValue[16] = {}, exponentValue[16] = {};
    std::memcpy(baseValue, base.area.get(), base.width);
    std::memcpy(exponentValue, exponent.area.get(), exponent.width);

    if (Power(b, e, &result) != &result) Fail("returned another address");

    if (std::memcmp(&baseBefore, &base.desc, sizeof baseBefore) != 0 ||
        std::memcmp(&exponentBefore, &exponent.desc, sizeof exponentBefore) != 0 ||
        std::memcmp(baseValue, base.area.get(), base.width) != 0 ||
        std::memcmp(exponentValue, exponent.area.get(), exponent.width) != 0)
        Fail("an argument was written");
    if (result.dsc_dtype != resultBefore.dsc_dtype || result.dsc_length != resultBefore.dsc_length ||
        result.dsc_sub_type != resultBefore.dsc_sub_type ||
        result.dsc_address != resultBefore.dsc_address)
        Fail("result descriptor fields changed");

    double bv = 0, ev = 0;
    const bool isNull = b == nullptr || (b->dsc_flags & DSC_null) || e == nullptr ||
                        (e->dsc_flags & DSC_null) || !ReadValue(*b, bv) ||
                        !ReadValue(eArg->desc, ev);
    bool untouched = true;
    for (std::size_t i = 0; i < resultWidth; ++i) untouched = untouched && resultArea[i] == 0xA5;
    // A result type Power does not write (resultWidth 0) is NULL too.
    if (isNull || resultWidth == 0) {
        if (result.dsc_flags != DSC_null) Fail("NULL result without flags = DSC_null");
        if (result.dsc_scale != resultBefore.dsc_scale) Fail("NULL result changed the scale");
        if (!untouched) Fail("NULL result wrote a value");
        return 0;
    }
    if (result.dsc_scale != 0) Fail("scale not set to 0");
    if (result.dsc_dtype == dtype_real) {
        // The double result, checked, then rounded once more: that single,
        // or NULL where it is not finite.
        alignas(8) std::uint8_t area[8];
        PARAMDSC asDouble = resultBefore;
        asDouble.dsc_dtype = dtype_double;
        asDouble.dsc_address = area;
        Power(b, e, &asDouble);
        double d;
        std::memcpy(&d, area, 8);
        CheckValue(bv, ev, d);
        const float want = static_cast<float>(d);
        if (!std::isfinite(want)) {
            if (result.dsc_flags != DSC_null) Fail("FLOAT result not finite, and not NULL", d);
            if (!untouched) Fail("NULL FLOAT result wrote a value", d);
            return 0;
        }
        if (result.dsc_flags != resultBefore.dsc_flags) Fail("flags changed on a value result");
        float got;
        std::memcpy(&got, resultArea.get(), 4);
        if (std::memcmp(&got, &want, 4) != 0) Fail("FLOAT result is not the double rounded", got, want);
        return 0;
    }
    if (result.dsc_flags != resultBefore.dsc_flags) Fail("flags changed on a value result");
    double got;
    std::memcpy(&got, resultArea.get(), 8);
    CheckValue(bv, ev, got);
    return 0;
}
