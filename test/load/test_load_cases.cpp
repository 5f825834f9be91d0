// The load test's answers against the module itself, in-process: every case
// the load test can send has the answer the module gives, so a mismatch
// seen through the server is the server path's, and the cases really are
// exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "cases.h"
#include "desc_fixture.h"
#include "myfuncs.h"
#include "tavUDF.h"

namespace {

using load::NumType;

// Builds the descriptor that Power reads from a generated number. Float and double take n.real;
// the other types take the raw integer n.stored, with the decimal point carried by the scale.
TestDesc ToDesc(const load::Num& n) {
    // The scale is the negated count of decimals: with two decimal digits it is -2, so a stored
    // 1234 stands for 12.34.
    const auto scale = static_cast<signed char>(-load::DecimalDigits(n.type));
    // A null number still gets its value set below; only the flag marks it as null.
    const unsigned short flags = n.null ? DSC_null : 0;
    switch (n.type) {
        case NumType::Float: {
            TestDesc d(dtype_real, 0, flags);
            return d.Set(static_cast<float>(n.real));
        }
        case NumType::Double: {
            TestDesc d(dtype_double, 0, flags);
            return d.Set(n.real);
        }
        default:
            break;
    }
    // The storage width picks the integer type, and anything other than 2 or 4 bytes goes out as
    // 64 bits. The narrowing casts keep the value only if n.stored fits that width.
    switch (load::StorageBytes(n.type)) {
        case 2: {
            TestDesc d(dtype_short, scale, flags);
            return d.Set(static_cast<std::int16_t>(n.stored));
        }
        case 4: {
            TestDesc d(dtype_long, scale, flags);
            return d.Set(static_cast<std::int32_t>(n.stored));
        }
        default: {
            TestDesc d(dtype_int64, scale, flags);
            return d.Set(n.stored);
        }
    }
}

TEST(LoadCases, PowerOfEveryTypePair) {
    for (int b = 0; b < load::kNumTypes; ++b)
        for (int e = 0; e < load::kNumTypes; ++e) {
            // b * kNumTypes + e is unique to each pair, so each pair has its own seed and repeats
            // the same cases whatever the other pairs do. For b = 0, e = 1 the seed is 1000003 +
            // 17 = 1000020.
            load::Rng rng(1000003u * static_cast<unsigned>(b * load::kNumTypes + e) + 17);
            for (int i = 0; i < 5000; ++i) {
                const load::PowerCase c =
                    load::MakePowerCase(rng, static_cast<NumType>(b), static_cast<NumType>(e));
                TestDesc base = ToDesc(c.base), exponent = ToDesc(c.exponent), result(dtype_double);
                Power(&base.desc, &exponent.desc, &result.desc);
                const std::string call = "TAV_POWER(" + load::Describe(c.base) + ", " +
                                         load::Describe(c.exponent) + ")";
                // For a null result only the flag counts; the value left in the descriptor is not
                // compared.
                if (c.nullResult) {
                    ASSERT_EQ(result.desc.dsc_flags, DSC_null) << call;
                    continue;
                }
                ASSERT_EQ(result.desc.dsc_flags, 0) << call;
                const double got = result.Get<double>();
                // Comparing bytes is stricter than ==: it tells -0.0 from 0.0 and allows no
                // rounding difference, not even in the last bit.
                ASSERT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0)
                    << call << " = " << got << ", want " << c.expected;
            }
        }
}

TEST(LoadCases, RowsOfTheTable) {
    // Rows depend on the seed and the id, so a failing id can be rebuilt alone with the same
    // MakeRow call.
    for (std::int32_t id = 1; id <= 3000; ++id) {
        const load::Row row = load::MakeRow(12345, id, load::TextBytes::Any);
        for (int i = 0; i < load::kRowPowers; ++i) {
            const load::PowerCase& c = row.power[i];
            // The generated operand types must match the declared pair for column i, or the row
            // would exercise a different conversion than the table promises.
            ASSERT_EQ(c.base.type, load::kRowPowerTypes[i][0]);
            ASSERT_EQ(c.exponent.type, load::kRowPowerTypes[i][1]);
            TestDesc base = ToDesc(c.base), exponent = ToDesc(c.exponent), result(dtype_double);
            Power(&base.desc, &exponent.desc, &result.desc);
            if (c.nullResult) {
                ASSERT_EQ(result.desc.dsc_flags, DSC_null);
            } else {
                const double got = result.Get<double>();
                ASSERT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0) << "row " << id;
            }
        }
        ASSERT_LE(row.text.text.size(), load::kMaxText);
    }
}

TEST(LoadCases, Fdom) {
    load::Rng rng(99);
    for (int i = 0; i < 200000; ++i) {
        const load::FdomCase c = load::MakeFdomCase(rng);
        ISC_TIMESTAMP ts{c.in.date, c.in.time};
        // FDOM overwrites ts in place, which is why the failure messages print c.in.
        FDOM(&ts);
        ASSERT_EQ(ts.timestamp_date, c.expected.date) << c.in.date << " " << c.in.time;
        ASSERT_EQ(ts.timestamp_time, c.expected.time) << c.in.date << " " << c.in.time;
    }
}

// Segment callback for StrBlob: handle is the std::string set as blob_handle. Bytes are taken by
// length, not up to a NUL, and successive segments join in call order.
void Append(void* handle, const ISC_UCHAR* buffer, ISC_USHORT length) {
    static_cast<std::string*>(handle)->append(reinterpret_cast<const char*>(buffer), length);
}

TEST(LoadCases, LimpaAndStrBlob) {
    for (const load::TextBytes bytes : {load::TextBytes::Any, load::TextBytes::Utf8}) {
        load::Rng rng(7);
        for (int i = 0; i < 20000; ++i) {
            const load::TextCase c = load::MakeTextCase(rng, load::kMaxText, bytes);
            // Both functions get the text through c_str(), so an embedded NUL would cut the input
            // short while the expected answers cover all of it.
            ASSERT_EQ(c.text.find('\0'), std::string::npos);
            // There is room for the whole text plus its terminator. The 0xEE filler makes a
            // missing terminator show up as extra bytes in the comparison below.
            std::string out(c.text.size() + 1, '\xEE');
            Limpa(c.null ? nullptr : c.text.c_str(), out.data());
            ASSERT_EQ(std::string(out.c_str()), c.limpa);
            std::string blob;
            blobcallback cb{};
            cb.blob_handle = &blob;
            cb.blob_put_segment = &Append;
            StrBlob(c.text.c_str(), &cb);  // the server passes NULL as ''
            ASSERT_EQ(blob, c.blob);
        }
    }
}

TEST(LoadCases, Utf8Check) {
    // Pins down IsUtf8 itself, since the TextBytes test relies on it. The overlong C0 AF, for
    // example, would decode to U+002F, which must be written as the single byte 2F.
    const struct {
        const char* text;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain ASCII \x01\x7F", true},
        {"\xC3\xA3\xE2\x82\xAC\xF0\x9F\x98\x80\xD0\x96", true},
        {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
        {"\xED\x9F\xBF", true},             // U+D7FF
        {"\xFF", false},
        {"\x80", false},                      // a lone continuation byte
        {"\xC3", false},                      // cut short
        {"\xE2\x82", false},
        {"\xC0\xAF", false},                 // overlong
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},            // a surrogate
        {"\xF4\x90\x80\x80", false},       // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
        {"a\xC3(b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(load::IsUtf8(c.text), c.utf8) << c.text;
}

// The texts of the UDR run are well-formed UTF-8; those of the legacy run
// are not all (else the two runs would test the same bytes).
TEST(LoadCases, TextBytes) {
    for (const load::TextBytes bytes : {load::TextBytes::Any, load::TextBytes::Utf8}) {
        load::Rng rng(11);
        int notUtf8 = 0;
        // Adds one for each text that is not well-formed.
        for (int i = 0; i < 20000; ++i)
            notUtf8 += !load::IsUtf8(load::MakeTextCase(rng, load::kMaxText, bytes).text);
        if (bytes == load::TextBytes::Utf8) EXPECT_EQ(notUtf8, 0);
        else EXPECT_GT(notUtf8, 0);
    }
    // Table rows get their text through MakeRow, so they are checked separately from the
    // MakeTextCase texts above.
    for (std::int32_t id = 1; id <= 3000; ++id)
        ASSERT_TRUE(load::IsUtf8(load::MakeRow(12345, id, load::TextBytes::Utf8).text.text)) << id;
}

TEST(LoadCases, RefusedCasesAreNotFinite) {
    for (int i = 0; i < load::kRefusedCaseCount; ++i) {
        const load::RefusedCase& c = load::kRefusedCases[i];
        TestDesc base = Double(c.base), exponent = Double(c.exponent), result(dtype_double);
        Power(&base.desc, &exponent.desc, &result.desc);
        const double r = result.Get<double>();
        // Together the two checks rule out a finite result: c.nan true demands NaN and not
        // infinity, c.nan false demands infinity of either sign.
        EXPECT_EQ(std::isnan(r), c.nan) << c.base << " ^ " << c.exponent;
        EXPECT_EQ(std::isinf(r), !c.nan) << c.base << " ^ " << c.exponent;
    }
}

}  // namespace
