// The function code as the UDR routines call it (udr_core.h): values at
// arbitrary, unaligned message offsets, text with NUL bytes and of any
// length, against the entry points and independent references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fb_descriptors.h"
#include "ibase.h"
#include "myfuncs.h"
#include "udr_core.h"

namespace {

using tav::udr::NumKind;
using tav::udr::Number;
using tav::udr::PowerOutcome;

// A message buffer; values are placed at odd offsets on purpose.
struct Message {
    // Starts as zeros. Put and Get do not check the offset, so a test must keep each value within
    // the 64 bytes and clear of the others.
    unsigned char bytes[64]{};

    // The returned Number points into this message, so the message has to outlive it. kind is not
    // checked against T; the caller must pass a value of the matching width.
    template <typename T>
    Number Put(NumKind kind, std::size_t offset, T value, int scale = 0) {
        static_assert(sizeof(T) <= 8);
        // Copied bytewise because the offset need not suit T, and a store through a cast pointer
        // would need alignment.
        std::memcpy(bytes + offset, &value, sizeof value);
        return {kind, static_cast<std::int8_t>(scale), bytes + offset};
    }
    template <typename T>
    T Get(std::size_t offset) const {
        T v;
        std::memcpy(&v, bytes + offset, sizeof v);
        return v;
    }
};

// The value as the legacy module reads the same descriptor.
double DescriptorValue(ISC_UCHAR dtype, const void* value, int scale) {
    // Only the type, the scale and the address are filled in. The const_cast is there because the
    // descriptor's address field is not const.
    PARAMDSC d{dtype, static_cast<signed char>(scale), 0, 0, 0,
               static_cast<ISC_UCHAR*>(const_cast<void*>(value))};
    double v = 0;
    // A negative return means the descriptor could not be read; the check then fails the test, but
    // v is still returned.
    EXPECT_GE(tav::ReadNumericDesc(&d, v), 0);
    return v;
}

TEST(UdrPower, EveryKindAndScaleReadsAsTheDescriptorDoes) {
    struct Case {
        NumKind kind;
        ISC_UCHAR dtype;
        std::int64_t stored;
        int scale;
    };
    const Case cases[] = {
        {NumKind::Short, dtype_short, 12345, -2},  {NumKind::Short, dtype_short, -32768, 0},
        {NumKind::Short, dtype_short, 7, 3},       {NumKind::Long, dtype_long, 12345, -2},
        {NumKind::Long, dtype_long, -2147483647 - 1, -9},
        {NumKind::Long, dtype_long, 1, -7},        {NumKind::Int64, dtype_int64, 123456789012345678, -4},
        {NumKind::Int64, dtype_int64, -1, -18},    {NumKind::Int64, dtype_int64, 3, 0},
    };
    // Both readers get the same bytes at n.address and the results are compared for exact
    // equality, so a different order of scaling that changes the last bit would show.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << "e" << c.scale);
        Message m;
        Number n;
        // The cast to the stored width matters, since Put copies sizeof(T) bytes. Offsets 1, 3 and
        // 5 leave the 2-, 4- and 8-byte values unaligned.
        if (c.kind == NumKind::Short) n = m.Put(c.kind, 1, static_cast<std::int16_t>(c.stored), c.scale);
        else if (c.kind == NumKind::Long) n = m.Put(c.kind, 3, static_cast<std::int32_t>(c.stored), c.scale);
        else n = m.Put(c.kind, 5, c.stored, c.scale);
        EXPECT_EQ(tav::udr::ValueOf(n), DescriptorValue(c.dtype, n.address, c.scale));
    }
    // Floats ignore any scale, as the descriptor reader does.
    Message m;
    // The expected value is 0.1f widened to double, which differs from the double 0.1. Had the
    // scale of -3 been applied, the result would be near 0.0001.
    EXPECT_EQ(tav::udr::ValueOf(m.Put(NumKind::Float, 1, 0.1f, -3)), static_cast<double>(0.1f));
    EXPECT_EQ(tav::udr::ValueOf(m.Put(NumKind::Double, 9, 0.1, 5)), 0.1);
}

TEST(UdrPower, ResultsEqualTheLegacyEntryPoint) {
    // base, exponent pairs over every kind; the result as Power computes it
    // from hand-built descriptors.
    std::mt19937_64 rng(20240229);
    // kindDist is cast straight to NumKind, so 0 to 4 must be the values of the five kinds in the
    // switch below.
    std::uniform_int_distribution<int> kindDist(0, 4), scaleDist(-6, 0), expDist(-6, 6);
    for (int i = 0; i < 2000; ++i) {
        Message m;
        const auto bk = static_cast<NumKind>(kindDist(rng));
        const int bs = scaleDist(rng);
        Number base;
        // Ranges from -1000000 to 999999. A base of zero is possible and is infinite with a
        // negative exponent, which is one way into the NotFinite branch.
        std::int64_t raw = static_cast<std::int64_t>(rng() % 2000000) - 1000000;
        switch (bk) {
            // The remainder lies within -29999 to 29999 and so fits 16 bits; a plain cast of raw
            // would wrap.
            case NumKind::Short: base = m.Put(bk, 1, static_cast<std::int16_t>(raw % 30000), bs); break;
            case NumKind::Long: base = m.Put(bk, 1, static_cast<std::int32_t>(raw), bs); break;
            // The factor carries most values past 32 bits, up to about 10^12 in size, so a reader
            // that took only four bytes would be noticed.
            case NumKind::Int64: base = m.Put(bk, 1, raw * 1000003, bs); break;
            case NumKind::Float: base = m.Put(bk, 1, static_cast<float>(raw) / 997.0f, bs); break;
            case NumKind::Double: base = m.Put(bk, 1, static_cast<double>(raw) / 991.0, bs); break;
        }
        // The base takes at most bytes 1 to 8, the exponent bytes 11 to 14 and the result bytes 17
        // to 24, so no value overwrites another.
        const Number exponent = m.Put(NumKind::Long, 11, static_cast<std::int32_t>(expDist(rng)));
        const Number result = {NumKind::Double, 0, m.bytes + 17};

        // Describes the same bytes as base. For the floating kinds the descriptor has scale 0
        // while the Number keeps bs, so equal results also show that PowerInto ignores the scale
        // there.
        PARAMDSC b{static_cast<ISC_UCHAR>(bk == NumKind::Short   ? dtype_short
                                          : bk == NumKind::Long  ? dtype_long
                                          : bk == NumKind::Int64 ? dtype_int64
                                          : bk == NumKind::Float ? dtype_real
                                                                 : dtype_double),
                   static_cast<signed char>(bk == NumKind::Float || bk == NumKind::Double ? 0 : bs),
                   0, 0, 0, base.address};
        PARAMDSC e{dtype_long, 0, 4, 0, 0, exponent.address};
        double legacy = 0;
        PARAMDSC r{dtype_double, 0, 8, 0, 0, reinterpret_cast<ISC_UCHAR*>(&legacy)};
        Power(&b, &e, &r);

        const PowerOutcome outcome = tav::udr::PowerInto(base, exponent, result);
        if (std::isfinite(legacy)) {
            ASSERT_EQ(outcome, PowerOutcome::Finite);
            // Compares the bytes, so even the sign of a zero has to agree.
            ASSERT_EQ(std::memcmp(m.bytes + 17, &legacy, sizeof legacy), 0) << i;
        } else {
            // Only the outcome is checked here; what the result bytes hold is left open.
            ASSERT_EQ(outcome, PowerOutcome::NotFinite) << i;
        }
    }
}

TEST(UdrPower, NotFiniteResultsAreReported) {
    struct Case {
        double base, exponent;
        NumKind result;
    };
    const Case cases[] = {
        {-8, 0.5, NumKind::Double},                 // NaN
        {0, -2, NumKind::Double},                   // +inf
        {1e300, 2, NumKind::Double},                // overflow
        {std::nan(""), 2, NumKind::Double},         // NaN operand
        {1e30, 2, NumKind::Float},                  // finite as double, not as FLOAT
        {std::numeric_limits<double>::infinity(), 1, NumKind::Double},
    };
    // The operands fill bytes 1 to 16 and the result starts at 19. The FLOAT case gives 1e60, well
    // within a double but past the largest float of about 3.4e38, so the check has to follow the
    // conversion to the result type.
    for (const Case& c : cases) {
        Message m;
        const Number b = m.Put(NumKind::Double, 1, c.base);
        const Number e = m.Put(NumKind::Double, 9, c.exponent);
        EXPECT_EQ(tav::udr::PowerInto(b, e, {c.result, 0, m.bytes + 19}), PowerOutcome::NotFinite)
            << c.base << "^" << c.exponent;
    }
    // x^0 is 1 even for NaN, as in the legacy function.
    Message m;
    const Number b = m.Put(NumKind::Double, 1, std::nan(""));
    const Number e = m.Put(NumKind::Short, 9, std::int16_t{0});
    EXPECT_EQ(tav::udr::PowerInto(b, e, {NumKind::Float, 0, m.bytes + 13}), PowerOutcome::Finite);
    EXPECT_EQ(m.Get<float>(13), 1.0f);
}

TEST(UdrFdom, SameAsTheEntryPointAtAnyOffset) {
    const ISC_TIMESTAMP cases[] = {
        {60369, 495101234},              // 2024-02-29 13:45:10.1234
        {-678575, 0},                    // 0001-01-01
        {2973483, 863999999},            // 9999-12-31 23:59:59.9999
        {2973484, 0},                    // beyond year 9999: unchanged
        {60369, 864000000},              // invalid time of day
        {0, 0},                          // 1858-11-17
    };
    for (const ISC_TIMESTAMP& ts : cases) {
        // FDOM changes its argument in place, so it works on a copy and ts stays available as
        // input for the other function.
        ISC_TIMESTAMP expected = ts;
        FDOM(&expected);
        unsigned char in[16]{}, out[16]{};
        // Eight bytes at offset 3 and at offset 5 fit the 16-byte buffers and are aligned for
        // neither half of the timestamp.
        std::memcpy(in + 3, &ts, sizeof ts);
        tav::udr::FirstDayOfMonth(in + 3, out + 5);
        EXPECT_EQ(std::memcmp(out + 5, &expected, sizeof expected), 0) << ts.timestamp_date;
        // Source and destination are the same address here, so the function must finish reading
        // before it overwrites what it still needs.
        tav::udr::FirstDayOfMonth(in + 3, in + 3);  // in place
        EXPECT_EQ(std::memcmp(in + 3, &expected, sizeof expected), 0) << ts.timestamp_date;
    }
}

// Compares byte values instead of calling isalnum, so the locale has no influence and bytes from
// 0x80 up are dropped.
std::string ReferenceKeep(const std::string& s) {
    std::string r;
    for (unsigned char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            r += static_cast<char>(c);
    return r;
}

// Random bytes with many NULs and many letters, of every length up to max.
std::string RandomText(std::mt19937_64& rng, std::size_t length) {
    std::string s(length, '\0');
    for (char& c : s) {
        // Of the eight values, 0 gives a NUL, 1 to 3 a lower-case letter and 4 to 7 any byte.
        // About an eighth of the text is therefore NUL and at least three eighths are letters to
        // keep.
        const unsigned v = static_cast<unsigned>(rng() % 8);
        c = v == 0 ? '\0' : v < 4 ? static_cast<char>('a' + rng() % 26)
                                  : static_cast<char>(rng() % 256);
    }
    return s;
}

TEST(UdrLimpa, MatchesAReferenceOnRandomBytesWithNuls) {
    std::mt19937_64 rng(7);
    // Larger than the longest input of 32765 bytes, so lack of room plays no part in this test.
    std::vector<unsigned char> out(40000);
    for (std::size_t length : {0u, 1u, 2u, 511u, 512u, 513u, 1024u, 1025u, 4097u, 32765u}) {
        for (int rep = 0; rep < 20; ++rep) {
            const std::string in = RandomText(rng, length);
            const std::string expected = ReferenceKeep(in);
            const std::size_t n = tav::udr::KeepLettersAndDigits(
                reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.data(), out.size());
            // The count is asserted first because the next line builds a string of n bytes from
            // out.
            ASSERT_EQ(n, expected.size()) << length;
            ASSERT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), expected) << length;
        }
    }
}

TEST(UdrLimpa, CapacityIsExactAndNeverExceeded) {
    // The NUL is appended as a char, since inside a literal it would end the text. 603 bytes are
    // to be kept, so the capacities tried below are 603, 602 and 0.
    const std::string in = std::string(600, 'x') + '\0' + "-y-" + std::string(500, '.') + "z9";
    const std::string expected = ReferenceKeep(in);  // 600 x, y, z, 9
    for (std::size_t capacity : {expected.size(), expected.size() - 1, std::size_t{0}}) {
        // The eight extra bytes are guards: any write past the stated capacity changes an 0xEE and
        // is found by the loop below.
        std::vector<unsigned char> out(capacity + 8, 0xEE);
        const std::size_t n = tav::udr::KeepLettersAndDigits(
            reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.data(), capacity);
        if (capacity >= expected.size()) {
            EXPECT_EQ(n, expected.size());
        } else {
            // After this result the bytes within the capacity are not looked at; only the guards
            // must be intact.
            EXPECT_EQ(n, tav::udr::kNoRoom) << capacity;
        }
        for (std::size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << capacity;
    }
    // Nothing to keep fits any capacity, also zero.
    unsigned char none[1] = {0xEE};
    // The length 5 is given explicitly because the literal contains a NUL. A result of 0 is a
    // success with nothing kept, which has to stay distinct from kNoRoom.
    EXPECT_EQ(tav::udr::KeepLettersAndDigits(reinterpret_cast<const unsigned char*>("-.-\0 "), 5,
                                             none, 0),
              0u);
    EXPECT_EQ(none[0], 0xEE);
}

struct Segments {
    std::vector<std::string> list;
    // Static so that it can be passed as a plain function pointer; the handle carries the Segments
    // object that collects the pieces.
    static void Put(void* handle, const unsigned char* bytes, unsigned short length) {
        // Built from pointer and length, so NUL bytes survive and an empty segment still becomes
        // an entry of its own.
        static_cast<Segments*>(handle)->list.emplace_back(reinterpret_cast<const char*>(bytes),
                                                          length);
    }
    std::string Joined() const {
        std::string s;
        for (const std::string& p : list) s += p;
        return s;
    }
};

TEST(UdrStrBlob, EveryByteArrivesInOrder) {
    std::mt19937_64 rng(11);
    for (std::size_t length : {1u, 2u, 100u, 4095u, 4096u, 4097u, 8192u, 8193u, 32765u}) {
        for (int rep = 0; rep < 10; ++rep) {
            // The first repetition uses text without NULs, the only case in which the number of
            // pieces is fixed by the length alone.
            const std::string text = rep == 0 ? std::string(length, 'a') : RandomText(rng, length);
            Segments s;
            tav::udr::WriteBlobText(reinterpret_cast<const unsigned char*>(text.data()),
                                    text.size(), &s, Segments::Put);
            ASSERT_EQ(s.Joined(), text) << length;
            for (const std::string& p : s.list) {
                ASSERT_FALSE(p.empty()) << length;  // empty segments only for an empty text
                ASSERT_LE(p.size(), tav::udr::kPieceSize);
            }
            if (rep == 0) {  // text without NULs: full pieces
                // Division rounded up: a text one byte longer than a full piece needs two pieces.
                EXPECT_EQ(s.list.size(), (length + tav::udr::kPieceSize - 1) / tav::udr::kPieceSize);
            }
        }
    }
}

TEST(UdrStrBlob, EmptyTextIsOneEmptySegmentAndNulsArePassedOn) {
    Segments empty;
    tav::udr::WriteBlobText(reinterpret_cast<const unsigned char*>(""), 0, &empty, Segments::Put);
    // Asserted before list[0] is read, which would be invalid if no segment had arrived.
    ASSERT_EQ(empty.list.size(), 1u);
    EXPECT_EQ(empty.list[0], "");

    // The length is given because the literal contains NULs. The expected list has runs of NULs
    // and runs of other bytes in separate segments, of 2, 2, 1, 1 and 1 bytes, which add up to 7.
    const std::string text("\0\0ab\0c\0", 7);
    Segments s;
    tav::udr::WriteBlobText(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &s,
                            Segments::Put);
    const std::vector<std::string> expected = {std::string(2, '\0'), "ab", std::string(1, '\0'),
                                               "c", std::string(1, '\0')};
    EXPECT_EQ(s.list, expected);

    const std::string zeros(1000, '\0');
    Segments z;
    tav::udr::WriteBlobText(reinterpret_cast<const unsigned char*>(zeros.data()), zeros.size(), &z,
                            Segments::Put);
    // Only the joined content is checked, so this does not fix how a long run of NULs is divided.
    EXPECT_EQ(z.Joined(), zeros);
}

}  // namespace
