// The built libtavUDR.so (tavUDR.dll) in a fake host (fake_host.h): loaded
// with dlopen (LoadLibrary), registered through firebird_udr_plugin, its routines set up from message
// metadata and executed on messages, compared with the legacy module
// tavUDF.so called by descriptor as the server calls it.  Covers what the
// real engine rarely or never does: unaligned messages, failing blob calls,
// interface reference counts, many threads on one routine object.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cmath>
#include <cstring>
#include <limits>
#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fake_host.h"
#include "reference.h"
#include "sql_types.h"  // Firebird 4's message type codes (src/udr)
#include "tav_exports.h"

// Firebird 4's descriptor type codes, which Firebird 3's ibase.h lacks.
#ifndef dtype_int128
#define dtype_dec64 22
#define dtype_dec128 23
#define dtype_int128 24
#endif

namespace {

using Firebird::CheckStatusWrapper;
using Firebird::IExternalFunction;
using Firebird::IUdrFunctionFactory;
using fake::FieldSpec;

// The engine's flag that the module sets when it is unloaded; it must outlive
// the module, which stays loaded until the process ends.
FB_BOOLEAN theirUnloadFlag = FB_FALSE;

// The caller passes the address of its own unload flag and gets back the address of the module's
// flag, so after registration both sides hold a pointer into the other.
typedef FB_BOOLEAN* (*EntryPoint)(Firebird::IStatus*, FB_BOOLEAN*, Firebird::IUdrPlugin*);
// Arguments and result are all passed as descriptors; the third one points at a buffer of the
// caller that receives the result, and its dsc_flags can come back marked NULL.
typedef PARAMDSC* (*PowerFn)(PARAMDSC*, PARAMDSC*, PARAMDSC*);
// Works in place: the timestamp passed in is overwritten with the result, so a caller that still
// needs the argument must pass a copy.
typedef ISC_TIMESTAMP* (*FdomFn)(ISC_TIMESTAMP*);
// Reads a NUL-terminated string and writes a NUL-terminated one into the caller's buffer, which
// must have room for the terminator too.
typedef char* (*LimpaFn)(const char*, char*);

// A module loaded as the server loads it, its symbols by name, and why a
// load failed.
#ifdef _WIN32
void* OpenModule(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
std::string LoadError() { return "LoadLibrary error " + std::to_string(GetLastError()); }
template <typename Fn>
Fn Symbol(void* module, const char* name) {
    // Through void(*)(void), the one function type that any other converts to
    // without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(
        GetProcAddress(static_cast<HMODULE>(module), name)));
}
#else
// RTLD_NOW resolves the functions a module needs at load time, so a missing one fails here and not
// in the middle of a test. RTLD_LOCAL keeps the symbols of one module from being used to link the
// other.
void* OpenModule(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
std::string LoadError() {
    const char* text = dlerror();
    // dlerror returns null when no error is pending, and building a std::string from a null
    // pointer is undefined.
    return text ? text : "";
}
template <typename Fn>
Fn Symbol(void* module, const char* name) {
    // dlsym returns a data pointer; POSIX guarantees that it can be converted to a function
    // pointer, which C++ alone leaves to the implementation.
    return reinterpret_cast<Fn>(dlsym(module, name));
}
#endif

// Both modules, loaded once.
struct Modules {
    // Resolves the symbols and registers the module with the fake plugin. It never throws or
    // asserts on a missing module or symbol: it stops early and leaves the defaults below in
    // place, which SetUp then turns into test failures.
    Modules() {
        udr = OpenModule(TAVUDR_MODULE_PATH);
        udf = OpenModule(TAVUDF_MODULE_PATH);
        if (!udr || !udf) return;
        entry = Symbol<EntryPoint>(udr, tav_exports::TavUDR::firebird_udr_plugin.name);
        power = Symbol<PowerFn>(udf, tav_exports::TavUDF::Power.name);
        fdom = Symbol<FdomFn>(udf, tav_exports::TavUDF::FDOM.name);
        limpa = Symbol<LimpaFn>(udf, tav_exports::TavUDF::Limpa.name);
        if (!entry) return;
        // The status is created with new and released through dispose(), as an interface object,
        // so its result has to be read before dispose().
        fake::Status* raw = new fake::Status;
        myUnloadFlag = entry(raw, &theirUnloadFlag, &plugin);
        registrationFailed = raw->Failed();
        raw->dispose();
    }
    void* udr = nullptr;
    void* udf = nullptr;
    EntryPoint entry = nullptr;
    PowerFn power = nullptr;
    FdomFn fdom = nullptr;
    LimpaFn limpa = nullptr;
    // Filled by the entry point with the factories by name; Declared looks its routine up here.
    fake::UdrPlugin plugin;
    FB_BOOLEAN* myUnloadFlag = nullptr;
    // Starts as true so that a constructor that returns before registering counts as a failed
    // registration.
    bool registrationFailed = true;
};

// The local static is built on the first call and shared by all tests, so the module is registered
// with this plugin once. Callers get a reference, which keeps the address of the plugin constant.
Modules& Loaded() {
    static Modules m;
    return m;
}

// A status for one call, and what the call left in it.
struct CallStatus {
    // Must be declared before the wrapper: members are initialised in declaration order and the
    // wrapper is built from this pointer.
    fake::Status* raw = new fake::Status;
    CheckStatusWrapper wrapper{raw};
    // Text and codes are gone after this, so callers copy what they need while the CallStatus is
    // in scope. A copy of the object would dispose of the same status twice.
    ~CallStatus() { raw->dispose(); }
    bool Failed() const { return raw->Failed(); }
    std::string Text() const { return raw->Text(); }
};

// One declaration of a routine: metadata, set-up, the routine object and
// messages laid out for it.
class Declared {
public:
    // Finds the factory, calls setup and, if that succeeds, newItem, in the order a host uses.
    // Both messages get 8 bytes more than the metadata asks for and are filled with 0xA5, so a
    // byte nobody wrote can be recognised. A nonzero shift moves the fields off their usual
    // offsets.
    Declared(const char* entry, std::string name, std::vector<FieldSpec> in,
             std::vector<FieldSpec> out, std::string package = "", unsigned shift = 0)
        : meta(std::move(name), std::move(in), std::move(out), std::move(package), shift),
          inMsg(meta.in.Length() + 8, 0xA5), outMsg(meta.out.Length() + 8, 0xA5) {
        auto it = Loaded().plugin.functions.find(entry);
        // An unknown entry name leaves fn null with both error texts empty, which is why tests
        // check fn as well as the texts.
        if (it == Loaded().plugin.functions.end()) return;
        factory = it->second;
        CallStatus s;
        // The last two parameters are the builders through which a factory may change the message
        // formats; with null the formats stay as declared in meta.
        factory->setup(&s.wrapper, &context, &meta, nullptr, nullptr);
        if (s.Failed()) {
            setupError = s.Text();
            return;
        }
        // A fresh status, so that an error found after this call can come from newItem alone.
        CallStatus n;
        fn = factory->newItem(&n.wrapper, &context, &meta);
        if (n.Failed()) newItemError = n.Text();
    }
    // The body runs before the members are destroyed, so the routine object is disposed of while
    // its context and metadata still exist. fn is null after a refused declaration.
    ~Declared() {
        if (fn) fn->dispose();
    }

    // Runs the routine on the current messages; returns the error text, or "".
    std::string Execute() {
        // Requires a non-null fn, which is not checked here. The codes are copied into lastCodes
        // before the status goes out of scope.
        CallStatus s;
        fn->execute(&s.wrapper, &context, inMsg.data(), outMsg.data());
        lastCodes = s.raw->Codes();
        // An empty string means success, so a failure without text needs a text of its own or it
        // would pass for success.
        return s.Failed() ? (s.Text().empty() ? std::string("(no text)") : s.Text()) : "";
    }

    // Stores one argument and marks it not NULL. T decides how many bytes are written, so it must
    // match the declared type, such as std::int32_t for SQL_LONG. memcpy is needed because a
    // shifted field may not be aligned for T.
    template <typename T>
    void In(unsigned i, T value) {
        std::memcpy(inMsg.data() + meta.in.Offset(i), &value, sizeof value);
        SetInNull(i, false);
    }
    // Writes a VARCHAR as a two-byte length followed by the bytes, so "ab" becomes the number 2
    // and then a, b. For a CHAR there is no length word and nothing is padded, so the text must
    // already have the full declared length. The text may contain NULs; that it fits the field is
    // up to the caller.
    void InText(unsigned i, const std::string& text, bool varying = true) {
        unsigned char* at = inMsg.data() + meta.in.Offset(i);
        if (varying) {
            const auto n = static_cast<ISC_USHORT>(text.size());
            std::memcpy(at, &n, sizeof n);
            at += sizeof n;
        }
        std::memcpy(at, text.data(), text.size());
        SetInNull(i, false);
    }
    // Changes the indicator alone and leaves the value bytes as they are, so a value set earlier
    // counts again when the indicator is cleared.
    void SetInNull(unsigned i, bool null) {
        const ISC_SHORT v = null ? -1 : 0;
        std::memcpy(inMsg.data() + meta.in.NullOffset(i), &v, sizeof v);
    }
    // Any nonzero indicator counts as NULL, so the 0xA5 fill reads as NULL until the routine
    // writes its indicator.
    bool OutNull() const {
        ISC_SHORT v;
        std::memcpy(&v, outMsg.data() + meta.out.NullOffset(0), sizeof v);
        return v != 0;
    }
    // Copies the bytes of the first output field without looking at the null indicator; T must
    // have the size of the declared result.
    template <typename T>
    T Out() const {
        T v;
        std::memcpy(&v, outMsg.data() + meta.out.Offset(0), sizeof v);
        return v;
    }
    // Takes the length from the length word and not from a terminator, so NULs in the result
    // survive into the string.
    std::string OutText() const {
        ISC_USHORT n;
        const unsigned char* at = outMsg.data() + meta.out.Offset(0);
        std::memcpy(&n, at, sizeof n);
        return std::string(reinterpret_cast<const char*>(at + sizeof n), n);
    }

    fake::Context context;
    // Declared before the message buffers because their sizes are computed from it during
    // construction.
    fake::RoutineMetadata meta;
    std::vector<unsigned char> inMsg, outMsg;
    // Belongs to the registered plugin and is not released here, unlike fn, which the destructor
    // disposes of.
    IUdrFunctionFactory* factory = nullptr;
    IExternalFunction* fn = nullptr;
    std::string setupError, newItemError;
    std::vector<intptr_t> lastCodes;
};

class Udr : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so tests may use the modules and
    // function pointers without checking them again.
    void SetUp() override {
        Modules& m = Loaded();
        ASSERT_NE(m.udr, nullptr) << LoadError();
        ASSERT_NE(m.udf, nullptr) << LoadError();
        ASSERT_TRUE(m.entry && m.power && m.fdom && m.limpa);
        ASSERT_FALSE(m.registrationFailed);
    }
};

TEST_F(Udr, EntryPointRegistersEveryFunction) {
    Modules& m = Loaded();
    std::vector<std::string> names;
    for (const auto& f : m.plugin.functions) {
        names.push_back(f.first);
        EXPECT_NE(f.second, nullptr);
    }
    // Compares the whole list, so an additional function fails the test just as a missing one
    // does.
    EXPECT_EQ(names, (std::vector<std::string>{"FDOM", "Limpa", "Power", "StrBlob", "Version"}));
    ASSERT_NE(m.myUnloadFlag, nullptr);
    EXPECT_EQ(*m.myUnloadFlag, FB_FALSE);
    EXPECT_EQ(theirUnloadFlag, FB_FALSE);
    // A second registration (another plugin instance) gets the same flag.
    fake::UdrPlugin again;
    fake::Status* raw = new fake::Status;
    EXPECT_EQ(m.entry(raw, &theirUnloadFlag, &again), m.myUnloadFlag);
    EXPECT_FALSE(raw->Failed());
    raw->dispose();
    // The second plugin must receive the full set itself, not just what the first registration
    // lacked.
    EXPECT_EQ(again.functions.size(), 5u);
}

// ---------------------------------------------------------------------------
// Power

struct NumType {
    // Used in the trace message that identifies a failing combination.
    const char* name;
    // The type code for the routine's message metadata; dtype below is the code for the same type
    // in a legacy descriptor. The two must agree, since both sides are given the same bytes.
    unsigned sqlType;
    unsigned length;
    // Power of ten applied to the stored integer: with scale -2 a stored 150 means 1.50.
    int scale;
    unsigned char dtype;
};

const NumType kNumTypes[] = {
    {"SMALLINT", SQL_SHORT, 2, 0, dtype_short},   {"NUMERIC(4,2)", SQL_SHORT, 2, -2, dtype_short},
    {"INTEGER", SQL_LONG, 4, 0, dtype_long},      {"NUMERIC(9,3)", SQL_LONG, 4, -3, dtype_long},
    {"BIGINT", SQL_INT64, 8, 0, dtype_int64},     {"NUMERIC(18,4)", SQL_INT64, 8, -4, dtype_int64},
    {"NUMERIC(18,9)", SQL_INT64, 8, -9, dtype_int64},
    {"FLOAT", SQL_FLOAT, 4, 0, dtype_real},       {"DOUBLE", SQL_DOUBLE, 8, 0, dtype_double},
    // Firebird 4 and later.
    {"INT128", SQL_INT128, 16, 0, dtype_int128},  {"NUMERIC(38,2)", SQL_INT128, 16, -2, dtype_int128},
    {"DECIMAL(38,38)", SQL_INT128, 16, -38, dtype_int128},
    {"DECFLOAT(16)", SQL_DEC16, 8, 0, dtype_dec64}, {"DECFLOAT(34)", SQL_DEC34, 16, 0, dtype_dec128},
};

// A DECFLOAT of up to three digits times 10^q: the coefficient as one
// densely packed declet (any of the 1,024 codes; 0 to 999), |q| small.
void SmallDecFloat(bool wide, bool negative, unsigned declet, int q, unsigned char* out) {
    // Bit 63 is the sign. Below it come the two highest exponent bits, then three bits for the
    // leading digit, which stay zero because the value has at most three digits.
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    if (!wide) {
        // The exponent is stored with a bias of 398. For q = 0, 398 is 0x18E: its top two bits (1)
        // go to bit 61 and its low eight (0x8E) to bit 50, above the 50 bits of coefficient that
        // hold the declet.
        const auto e = static_cast<std::uint64_t>(398 + q);
        const std::uint64_t bits = sign | (e >> 8) << 61 | (e & 0xFF) << 50 | declet;
        std::memcpy(out, &bits, 8);
    } else {
        // The same layout with a bias of 6176 and a 14-bit exponent: 6176 is 0x1820, so 1 goes to
        // bit 61 and 0x820 to bit 46 of the high word. The declet is the lowest part of the low
        // word.
        const auto e = static_cast<std::uint64_t>(6176 + q);
        const std::uint64_t words[2] = {declet, sign | (e >> 12) << 61 | (e & 0xFFF) << 46};
        std::memcpy(out, words, 16);  // low word first, as on this little-endian machine
    }
}

// A value of the type into bytes (16 are enough for any).
void RandomValue(std::mt19937_64& rng, const NumType& t, unsigned char* out, bool exponent) {
    // Between -10000 and 10000. The cases below scale it for bases and reduce it with % for
    // exponents, where % keeps the sign, so negative exponents occur as well.
    const std::int64_t r = static_cast<std::int64_t>(rng() % 20001) - 10000;
    switch (t.sqlType) {
        case SQL_INT128: {
            // Small values, and in one case of four a base of any 128 bits.
            std::uint64_t words[2];
            // The high word is shifted right by 0 to 63 bits to give numbers of very different
            // sizes, and in half of the cases inverted, which makes the number negative.
            if (!exponent && rng() % 4 == 0) {
                words[0] = rng();
                words[1] = rng() >> (rng() % 64);
                if (rng() & 1) words[1] = ~words[1];
            } else {
                // Exponents stay between -4 and 4: with scale -2 a stored 300 is 3.00. With scale
                // -38 the same small integers become tiny fractions.
                const std::int64_t v = exponent ? r % 5 * (t.scale == -2 ? 100 : 1) : r * 1000003;
                words[0] = static_cast<std::uint64_t>(v);
                // Extends the sign into the high word: -3 needs all 64 upper bits set, or it would
                // be read as a huge positive number.
                words[1] = v < 0 ? ~std::uint64_t{0} : 0;
            }
            std::memcpy(out, words, 16);
            break;
        }
        case SQL_DEC16:
        case SQL_DEC34:
            // Codes 0 to 7 of a declet stand for the digits 0 to 7, so the exponent is a small
            // whole number. Bases use all 1,024 codes with q from -4 to 4.
            if (exponent) SmallDecFloat(t.sqlType == SQL_DEC34, r < 0, static_cast<unsigned>(rng() % 8), 0, out);
            else SmallDecFloat(t.sqlType == SQL_DEC34, r < 0, static_cast<unsigned>(rng() % 1024),
                               static_cast<int>(rng() % 9) - 4, out);
            break;
        case SQL_SHORT: {
            // For NUMERIC(4,2) the factor 25 gives exponents in steps of 0.25, from -1.50 to 1.50.
            // Bases are at most 10000 in size and fit 16 bits.
            const auto v = static_cast<std::int16_t>(exponent ? r % 7 * (t.scale ? 25 : 1) : r);
            std::memcpy(out, &v, sizeof v);
            break;
        }
        case SQL_LONG: {
            // With scale -3 the factor 250 again means steps of 0.25, here from -2 to 2.
            const auto v = static_cast<std::int32_t>(exponent ? r % 9 * (t.scale ? 250 : 1) : r * 37);
            std::memcpy(out, &v, sizeof v);
            break;
        }
        case SQL_INT64: {
            // The factor 2500 is a quarter at scale -4; at scale -9 it is 0.0000025, which tests
            // exponents very close to zero.
            const std::int64_t v = exponent ? r % 5 * (t.scale ? 2500 : 1) : r * 100003;
            std::memcpy(out, &v, sizeof v);
            break;
        }
        case SQL_FLOAT: {
            // Quarters are exact in binary, so the exponent has no rounding error, while a base
            // divided by 7 usually has one.
            const float v = exponent ? static_cast<float>(r % 11) / 4 : static_cast<float>(r) / 7;
            std::memcpy(out, &v, sizeof v);
            break;
        }
        default: {
            const double v = exponent ? static_cast<double>(r % 13) / 8 : static_cast<double>(r) / 3;
            std::memcpy(out, &v, sizeof v);
            break;
        }
    }
}

TEST_F(Udr, PowerOverEveryDeclarationEqualsTheLegacyFunction) {
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 rng(42);
    // 14 base types, 14 exponent types, 2 result types, 2 shifts and 40 rounds make 31,360
    // comparisons. Counting both outcomes shows that neither branch below is left practically
    // untested.
    int finite = 0, refused = 0;
    for (const NumType& b : kNumTypes)
        for (const NumType& e : kNumTypes)
            for (unsigned resultType : {SQL_DOUBLE, SQL_FLOAT})
                for (unsigned shift : {0u, 1u}) {
                    SCOPED_TRACE(testing::Message() << b.name << ", " << e.name << " -> "
                                                    << resultType << " shift " << shift);
                    const unsigned resultLength = resultType == SQL_DOUBLE ? 8 : 4;
                    // With shift 1 the fields are moved off their natural alignment, so a routine
                    // that reads them through typed pointers can fail here.
                    Declared d("Power", "P", {{b.sqlType, b.length, b.scale}, {e.sqlType, e.length, e.scale}},
                               {{resultType, resultLength}}, "", shift);
                    ASSERT_EQ(d.setupError, "");
                    ASSERT_EQ(d.newItemError, "");
                    ASSERT_NE(d.fn, nullptr);
                    for (int i = 0; i < 40; ++i) {
                        unsigned char bv[16], ev[16];
                        RandomValue(rng, b, bv, false);
                        RandomValue(rng, e, ev, true);
                        // The bytes go in directly, not through In, because the C++ type varies
                        // with the row of the table; the indicators therefore have to be cleared
                        // separately.
                        std::memcpy(d.inMsg.data() + d.meta.in.Offset(0), bv, b.length);
                        std::memcpy(d.inMsg.data() + d.meta.in.Offset(1), ev, e.length);
                        d.SetInNull(0, false);
                        d.SetInNull(1, false);

                        unsigned char legacy[8] = {};
                        PARAMDSC pb{b.dtype, static_cast<signed char>(b.scale), static_cast<ISC_USHORT>(b.length), 0, 0, bv};
                        PARAMDSC pe{e.dtype, static_cast<signed char>(e.scale), static_cast<ISC_USHORT>(e.length), 0, 0, ev};
                        // The result descriptor points at the local buffer, so the value is read
                        // from there and not through the pointer that the function returns.
                        PARAMDSC pr{static_cast<unsigned char>(resultType == SQL_DOUBLE ? dtype_double : dtype_real), 0,
                                    static_cast<ISC_USHORT>(resultLength), 0, 0, legacy};
                        Loaded().power(&pb, &pe, &pr);
                        // The legacy FLOAT result is NULL where the single is
                        // not finite; where the routine refuses it.
                        const bool legacyNull = (pr.dsc_flags & DSC_null) != 0;
                        if (legacyNull) {
                            ASSERT_EQ(resultType, static_cast<unsigned>(SQL_FLOAT));
                        }
                        // NULL is turned into NaN so that it takes the same branch as results that
                        // are not finite. The byte buffer is read through memcpy since it need not
                        // be aligned for a double.
                        const double value = legacyNull ? std::numeric_limits<double>::quiet_NaN()
                                             : resultType == SQL_DOUBLE
                                                 ? [&] { double v; std::memcpy(&v, legacy, 8); return v; }()
                                                 : [&] { float v; std::memcpy(&v, legacy, 4); return static_cast<double>(v); }();

                        const std::string error = d.Execute();
                        if (std::isfinite(value)) {
                            ASSERT_EQ(error, "");
                            ASSERT_FALSE(d.OutNull());
                            // Compares the bytes and not the numbers, so a difference in the last
                            // bit or in the sign of a zero fails.
                            ASSERT_EQ(std::memcmp(d.outMsg.data() + d.meta.out.Offset(0), legacy, resultLength), 0) << i;
                            ++finite;
                        } else {
                            ASSERT_NE(error.find("P: "), std::string::npos) << error;
                            ASSERT_FALSE(d.lastCodes.empty());
                            ASSERT_EQ(d.lastCodes[0], isc_arith_except);
                            ++refused;
                        }
                    }
                    // The routine object is still alive here, so this also catches one that keeps
                    // a reference to the metadata, not just a call that forgets to release it.
                    EXPECT_EQ(d.meta.in.refs, 1);
                    EXPECT_EQ(d.meta.out.refs, 1);
                }
    // About three in four are finite; the rest are NaN (negative bases to
    // fractional powers), infinite or too large for a FLOAT result.
    EXPECT_GT(finite, 20000);
    EXPECT_GT(refused, 2000);
}

TEST_F(Udr, PowerNullInEitherArgumentGivesNull) {
    Declared d("Power", "P", {{SQL_LONG, 4, -2}, {SQL_DOUBLE, 8}}, {{SQL_DOUBLE, 8}});
    ASSERT_NE(d.fn, nullptr);
    // Bit 0 makes the base NULL and bit 1 the exponent: 1, 2 and 3 cover either one and both.
    for (int mask = 1; mask < 4; ++mask) {
        d.In<std::int32_t>(0, 12345);
        d.In<double>(1, 2);
        d.SetInNull(0, mask & 1);
        d.SetInNull(1, mask & 2);
        // Clears the indicator to "not NULL" before the call; left over from the 0xA5 fill or an
        // earlier round it would read as NULL even if the routine wrote nothing.
        std::memset(d.outMsg.data(), 0, d.outMsg.size());
        EXPECT_EQ(d.Execute(), "");
        EXPECT_TRUE(d.OutNull()) << mask;
    }
    // The values from the loop are still in the message: 12345 at scale -2 is 123.45, and its
    // square is 15239.9025. It also shows that NULL calls leave no state behind in the object.
    d.SetInNull(0, false);
    d.SetInNull(1, false);
    EXPECT_EQ(d.Execute(), "");
    EXPECT_FALSE(d.OutNull());
    EXPECT_EQ(d.Out<double>(), 15239.9025);
}

TEST_F(Udr, PowerErrorsNameTheRoutineAndOperands) {
    struct Case {
        double base, exponent;
        unsigned result;
        const char* text;
    };
    // The texts fix how operands are printed: 1e+300, Infinity, and NaN without its sign. 10 to
    // the power 39 is finite as a double but above the largest FLOAT, about 3.4e38, so it has a
    // message of its own. For 2 to the power -Infinity the expected outcome is NaN, where std::pow
    // would give 0.
    const Case cases[] = {
        {-8, 0.5, SQL_DOUBLE, "PKG.F: -8 raised to the power 0.5 is not a number (NaN)"},
        {0, -2, SQL_DOUBLE, "PKG.F: 0 raised to the power -2 is infinite"},
        {1e300, 2, SQL_DOUBLE, "PKG.F: 1e+300 raised to the power 2 is infinite"},
        {10, 39, SQL_FLOAT, "PKG.F: 10 raised to the power 39 is out of the range of FLOAT"},
        {std::nan(""), 2, SQL_DOUBLE, "PKG.F: NaN raised to the power 2 is not a number (NaN)"},
        {-std::nan(""), 0.5, SQL_FLOAT, "PKG.F: NaN raised to the power 0.5 is not a number (NaN)"},
        {2, -std::numeric_limits<double>::infinity(), SQL_DOUBLE,
         "PKG.F: 2 raised to the power -Infinity is not a number (NaN)"},
        {std::numeric_limits<double>::infinity(), 1, SQL_DOUBLE,
         "PKG.F: Infinity raised to the power 1 is infinite"},
    };
    for (const Case& c : cases) {
        Declared d("Power", "F", {{SQL_DOUBLE, 8}, {SQL_DOUBLE, 8}},
                   {{c.result, c.result == SQL_DOUBLE ? 8u : 4u}}, "PKG");
        ASSERT_NE(d.fn, nullptr);
        d.In(0, c.base);
        d.In(1, c.exponent);
        EXPECT_EQ(d.Execute(), c.text);
        // The whole list is compared: the arithmetic error comes first, then isc_random, which
        // carries the free text.
        EXPECT_EQ(d.lastCodes, (std::vector<intptr_t>{isc_arith_except, isc_random}));
    }
}

TEST_F(Udr, UnusableDeclarationsAreRefusedAtSetupAndAtNewItem) {
    struct Case {
        const char* entry;
        std::vector<FieldSpec> in, out;
        const char* text;
    };
    // A field is given as type, length, scale, sub-type and character set. For integer types
    // sub-type 1 is shown as NUMERIC and 2 as DECIMAL, with the precision taken from the storage
    // type: SQL_INT64 with scale -4 and sub-type 1 reads NUMERIC(18,4). Without a sub-type it is
    // BIGINT. A scale of 0 with sub-type 1 is still NUMERIC(4,0).
    const std::vector<Case> cases = {
        {"Power", {{SQL_VARYING, 10}, {SQL_LONG, 4}}, {{SQL_DOUBLE, 8}},
         "R: argument 1 (the base) is declared VARCHAR; it must be SMALLINT, INTEGER, BIGINT, "
         "INT128, NUMERIC, DECIMAL, FLOAT, DOUBLE PRECISION or DECFLOAT"},
        {"Power", {{SQL_LONG, 4}, {SQL_TIMESTAMP_TZ, 12}}, {{SQL_DOUBLE, 8}},
         "R: argument 2 (the exponent) is declared TIMESTAMP WITH TIME ZONE; it must be SMALLINT, "
         "INTEGER, BIGINT, INT128, NUMERIC, DECIMAL, FLOAT, DOUBLE PRECISION or DECFLOAT"},
        {"Power", {{SQL_LONG, 4}, {32766, 0}}, {{SQL_DOUBLE, 8}},
         "R: argument 2 (the exponent) is declared SQL type 32766; it must be SMALLINT, INTEGER, "
         "BIGINT, INT128, NUMERIC, DECIMAL, FLOAT, DOUBLE PRECISION or DECFLOAT"},
        {"Power", {{SQL_LONG, 4}, {SQL_LONG, 4}}, {{SQL_DEC34, 16}},
         "R: the result is declared DECFLOAT(34); it must be DOUBLE PRECISION or FLOAT"},
        {"Power", {{SQL_LONG, 4}, {SQL_LONG, 4}}, {{SQL_INT128, 16, -2, 1}},
         "R: the result is declared NUMERIC(38,2); it must be DOUBLE PRECISION or FLOAT"},
        {"Power", {{SQL_LONG, 4}, {SQL_LONG, 4}}, {{SQL_INT128, 16}},
         "R: the result is declared INT128; it must be DOUBLE PRECISION or FLOAT"},
        {"Power", {{SQL_INT128, 8}, {SQL_LONG, 4}}, {{SQL_DOUBLE, 8}},
         "R: the message length of a numeric item is not its type's size"},
        {"Power", {{SQL_LONG, 4}, {SQL_LONG, 4}}, {{SQL_INT64, 8}},
         "R: the result is declared BIGINT; it must be DOUBLE PRECISION or FLOAT"},
        {"Power", {{SQL_LONG, 4}, {SQL_LONG, 4}}, {{SQL_INT64, 8, -4, 1}},
         "R: the result is declared NUMERIC(18,4); it must be DOUBLE PRECISION or FLOAT"},
        {"Power", {{SQL_LONG, 4}, {SQL_LONG, 4}}, {{SQL_LONG, 4, -2, 2}},
         "R: the result is declared DECIMAL(9,2); it must be DOUBLE PRECISION or FLOAT"},
        {"Power", {{SQL_LONG, 4}, {SQL_LONG, 4}}, {{SQL_SHORT, 2, 0, 1}},
         "R: the result is declared NUMERIC(4,0); it must be DOUBLE PRECISION or FLOAT"},
        {"Power", {{SQL_LONG, 4}}, {{SQL_DOUBLE, 8}},
         "R: the routine is declared as (base numeric, exponent numeric) RETURNS DOUBLE "
         "PRECISION or FLOAT"},
        {"Power", {{SQL_LONG, 4}, {SQL_LONG, 4}}, {{SQL_DOUBLE, 8}, {SQL_DOUBLE, 8}},
         "R: the routine is declared as (base numeric, exponent numeric) RETURNS DOUBLE "
         "PRECISION or FLOAT"},
        {"Power", {{SQL_LONG, 2}, {SQL_LONG, 4}}, {{SQL_DOUBLE, 8}},
         "R: the message length of a numeric item is not its type's size"},
        {"FDOM", {{SQL_TYPE_DATE, 4}}, {{SQL_TIMESTAMP, 8}},
         "R: the argument is declared DATE; it must be TIMESTAMP"},
        {"FDOM", {{SQL_TIMESTAMP, 8}}, {{SQL_VARYING, 30}},
         "R: the result is declared VARCHAR; it must be TIMESTAMP"},
        {"FDOM", {{SQL_TIMESTAMP_TZ, 12}}, {{SQL_TIMESTAMP, 8}},
         "R: the argument is declared TIMESTAMP WITH TIME ZONE; it must be TIMESTAMP"},
        {"FDOM", {{SQL_TIMESTAMP, 8}}, {{SQL_TIME_TZ_EX, 8}},
         "R: the result is declared TIME WITH TIME ZONE; it must be TIMESTAMP"},
        {"Limpa", {{SQL_DEC16, 8}}, {{SQL_VARYING, 10}},
         "R: the argument is declared DECFLOAT(16); it must be VARCHAR or CHAR"},
        {"Limpa", {{SQL_BLOB, 8}}, {{SQL_VARYING, 10}},
         "R: the argument is declared BLOB; it must be VARCHAR or CHAR"},
        {"Limpa", {{SQL_VARYING, 10}}, {{SQL_TEXT, 10}},
         "R: the result is declared CHAR; it must be VARCHAR"},
        {"StrBlob", {{SQL_TEXT, 10}}, {{SQL_BLOB, 8, 0, 1, 4}},
         "R: the argument is declared CHAR; it must be VARCHAR"},
        {"StrBlob", {{SQL_VARYING, 10}}, {{SQL_BLOB, 8, 0, 1, 300}},
         "R: the result's sub-type or character set is out of range"},
        {"StrBlob", {{SQL_VARYING, 10}}, {{SQL_BLOB, 8, 0, -1, 4}},
         "R: the result's sub-type or character set is out of range"},
    };
    for (const Case& c : cases) {
        Declared d(c.entry, "R", c.in, c.out);
        EXPECT_EQ(d.setupError, c.text);
        // Declared stops after a failed setup, so fn has to be null.
        EXPECT_EQ(d.fn, nullptr);
        // The same check in newItem, for a host that does not call setup.
        CallStatus s;
        EXPECT_EQ(d.factory->newItem(&s.wrapper, &d.context, &d.meta), nullptr);
        EXPECT_EQ(s.Text(), c.text);
        // Checked after two refusals, by setup and by newItem; a reference leaked on either error
        // path would leave the count above 1.
        EXPECT_EQ(d.meta.in.refs, 1) << c.text;
        EXPECT_EQ(d.meta.out.refs, 1) << c.text;
    }
}

TEST_F(Udr, OneRoutineObjectServesManyThreads) {
    Declared d("Power", "P", {{SQL_INT64, 8, -2}, {SQL_SHORT, 2}}, {{SQL_DOUBLE, 8}});
    ASSERT_NE(d.fn, nullptr);
    std::vector<std::thread> threads;
    // One counter per thread: the threads write to different elements, so no lock is needed, and
    // the main thread reads them after the joins.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Messages, context and status belong to the thread. What the threads share is the
            // routine object and the metadata, from which they read offsets.
            std::vector<unsigned char> in(d.inMsg.size()), out(d.outMsg.size());
            fake::Context context;
            for (int i = 0; i < 3000; ++i) {
                // The bases differ between threads at the same step, so a value that leaks from
                // one call into another shows up as a wrong result. Thread 0 at i = 7 computes
                // 10.07 to the power 2, which is 101.4049.
                const std::int64_t base = (t + 1) * 1000 + i;
                const std::int16_t exponent = static_cast<std::int16_t>(i % 5);
                const ISC_SHORT notNull = 0;
                std::memcpy(in.data() + d.meta.in.Offset(0), &base, 8);
                std::memcpy(in.data() + d.meta.in.NullOffset(0), &notNull, 2);
                std::memcpy(in.data() + d.meta.in.Offset(1), &exponent, 2);
                std::memcpy(in.data() + d.meta.in.NullOffset(1), &notNull, 2);
                CallStatus s;
                d.fn->execute(&s.wrapper, &context, in.data(), out.data());
                double r;
                std::memcpy(&r, out.data() + d.meta.out.Offset(0), 8);
                const double x = static_cast<double>(base) / 10 / 10;
                double expected = 1;
                for (int k = 0; k < exponent; ++k) expected *= x;
                // The expected value is built by repeated multiplication, which rounds differently
                // from a power function, so a relative tolerance is used instead of equality.
                if (s.Failed() || std::fabs(r - expected) > 1e-12 * std::fabs(expected)) ++wrong[t];
            }
        });
    // All threads must have ended before wrong is read and before d, which they use by reference,
    // is destroyed.
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

// ---------------------------------------------------------------------------
// FDOM

TEST_F(Udr, FdomEqualsTheLegacyFunctionAndKeepsNull) {
    for (unsigned shift : {0u, 3u}) {
        // Shift 3 puts the timestamps at odd offsets, so the routine has to cope with fields that
        // are not aligned.
        Declared d("FDOM", "F", {{SQL_TIMESTAMP, 8}}, {{SQL_TIMESTAMP, 8}}, "", shift);
        ASSERT_NE(d.fn, nullptr);
        std::mt19937 rng(5);
        // A day has 864,000,000 units of a ten-thousandth of a second, so of the times drawn below
        // 900,000,000 about one in 25 lies past the end of the day.
        for (int i = 0; i < 5000; ++i) {
            // Days from before year 1 to after 9999, times including invalid ones.
            ISC_TIMESTAMP ts{static_cast<ISC_DATE>(static_cast<int>(rng() % 3700000) - 700000),
                             static_cast<ISC_TIME>(rng() % 900000000)};
            // The legacy function overwrites its argument, so it works on a copy and ts remains
            // for the routine.
            ISC_TIMESTAMP expected = ts;
            Loaded().fdom(&expected);
            d.In(0, ts);
            ASSERT_EQ(d.Execute(), "");
            ASSERT_FALSE(d.OutNull());
            const auto got = d.Out<ISC_TIMESTAMP>();
            ASSERT_EQ(got.timestamp_date, expected.timestamp_date) << ts.timestamp_date;
            ASSERT_EQ(got.timestamp_time, expected.timestamp_time) << ts.timestamp_time;
        }
        d.SetInNull(0, true);
        EXPECT_EQ(d.Execute(), "");
        EXPECT_TRUE(d.OutNull());
    }
}

// ---------------------------------------------------------------------------
// Limpa

TEST_F(Udr, LimpaEqualsTheLegacyFunctionForVarcharAndChar) {
    std::mt19937_64 rng(9);
    for (unsigned type : {SQL_VARYING, SQL_TEXT}) {
        // The result is declared as long as the argument, so the text cannot outgrow it and no
        // call here may fail for length.
        Declared d("Limpa", "L", {{type, 3000, 0, 0, 4}}, {{SQL_VARYING, 3000}});
        ASSERT_NE(d.fn, nullptr);
        for (int i = 0; i < 300; ++i) {
            // A CHAR fills its declared 3000 bytes, since InText does not pad; a VARCHAR has any
            // length from 0 to 3000.
            std::string s(type == SQL_TEXT ? 3000 : rng() % 3001, ' ');
            for (char& c : s) c = static_cast<char>(rng() % 255 + 1);  // no NUL: legacy stops there
            d.InText(0, s, type == SQL_VARYING);
            // Removing characters never makes the text longer, so its own size plus one for the
            // terminator is enough.
            std::vector<char> legacy(s.size() + 1);
            Loaded().limpa(s.c_str(), legacy.data());
            ASSERT_EQ(d.Execute(), "");
            ASSERT_FALSE(d.OutNull());
            ASSERT_EQ(d.OutText(), std::string(legacy.data())) << i;
        }
        d.SetInNull(0, true);
        EXPECT_EQ(d.Execute(), "");
        EXPECT_TRUE(d.OutNull());
    }
}

TEST_F(Udr, LimpaWritesNothingPastAShortDeclaredResult) {
    // A result declared shorter than the argument: whatever the argument's
    // length and however many of its bytes are kept, the routine writes the
    // result's length word and value and its null indicator, nothing else.
    Declared d("Limpa", "L", {{SQL_VARYING, 32765}}, {{SQL_VARYING, 5}});
    ASSERT_NE(d.fn, nullptr);
    std::mt19937_64 rng(10);
    const unsigned value = d.meta.out.Offset(0), null = d.meta.out.NullOffset(0);
    for (std::size_t length : {6u, 7u, 16u, 33u, 100u, 2047u, 2048u, 2049u, 5000u, 32765u})
        for (unsigned kept : {0u, 1u, 5u, 6u, 64u}) {
            std::string s(length, '-');
            // Positions are drawn at random and may repeat, so fewer than kept letters can remain.
            // That is why the expected text is computed from the finished string and the branch
            // below tests its size, not kept.
            for (unsigned k = 0; k < kept && k < length; ++k)
                s[rng() % length] = static_cast<char>('a' + k % 26);
            const std::string want = reference::KeepAlnum(s);
            d.InText(0, s);
            // Refilled for each combination, because the bytes written by the previous call would
            // otherwise hide or imitate a stray write.
            std::fill(d.outMsg.begin(), d.outMsg.end(), 0xA5);
            const std::string error = d.Execute();
            // Exactly 5 bytes still fit; the error starts at 6.
            if (want.size() <= 5) {
                ASSERT_EQ(error, "") << length << " " << kept;
                ASSERT_EQ(d.OutText(), want);
            } else {
                ASSERT_EQ(error, "L: the letters and digits do not fit the declared result of 5 bytes");
            }
            for (unsigned i = 0; i < d.outMsg.size(); ++i) {
                // Skips the two-byte length word with the 5 value bytes and the two-byte
                // indicator. The rest must be untouched after a refused call as well as after a
                // successful one.
                if ((i >= value && i < value + 2 + 5) || (i >= null && i < null + 2)) continue;
                ASSERT_EQ(d.outMsg[i], 0xA5) << "byte " << i << ", length " << length;
            }
        }
}

TEST_F(Udr, LimpaRefusesAResultLongerThanDeclared) {
    Declared d("Limpa", "L", {{SQL_VARYING, 100}}, {{SQL_VARYING, 5}});
    ASSERT_NE(d.fn, nullptr);
    // Five digits fill the declared result exactly, the longest text that is accepted.
    d.InText(0, std::string("1-2-3-4-5", 9));
    EXPECT_EQ(d.Execute(), "");
    EXPECT_EQ(d.OutText(), "12345");
    // The length is given explicitly because the literal contains a NUL. Seven digits would
    // remain, two more than the result can hold.
    d.InText(0, std::string("1-2-3-4-5-6\0-7", 14));
    EXPECT_EQ(d.Execute(), "L: the letters and digits do not fit the declared result of 5 bytes");
    EXPECT_EQ(d.lastCodes,
              (std::vector<intptr_t>{isc_arith_except, isc_string_truncation, isc_random}));
    // NULs are dropped like other bytes that are neither letters nor digits and do not end the
    // argument: five bytes give "ab".
    d.InText(0, std::string("\0a\0b\0", 5));
    EXPECT_EQ(d.Execute(), "");
    EXPECT_EQ(d.OutText(), "ab");
}

// ---------------------------------------------------------------------------
// StrBlob

TEST_F(Udr, StrBlobCreatesTheDeclaredKindOfBlobWithEveryByte) {
    struct Case {
        int subType;
        unsigned inCharSet, charSet;
    };
    // Also with the messages' fields moved off their usual offsets (shift
    // 5), as for Power and FDOM: the routine reads and writes where the
    // metadata says.
    for (unsigned shift : {0u, 5u})
    for (const Case c : {Case{1, 4, 4}, Case{0, 1, 0}, Case{1, 53, 53}, Case{1, 53, 4}}) {
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        Declared d("StrBlob", "B", {{SQL_VARYING, 32765, 0, 0, c.inCharSet}},
                   {{SQL_BLOB, 8, 0, c.subType, c.charSet}}, "", shift);
        ASSERT_NE(d.fn, nullptr);
        std::mt19937_64 rng(c.charSet * 100 + c.inCharSet);
        // From the empty string, which must still create a blob, up to the full declared length of
        // 32765.
        for (std::size_t length : {0u, 1u, 4095u, 4096u, 4097u, 20000u, 32765u}) {
            std::string s(length, ' ');
            // About one byte in eight is NUL, so a routine that treats the argument as a C string
            // would lose data in nearly all the longer texts.
            for (char& ch : s) ch = static_cast<char>(rng() % 8 == 0 ? 0 : rng() % 256);
            fake::Blob& blob = d.context.attachment.blob;
            // The same fake blob serves all lengths of one declaration, so what the previous round
            // recorded has to be cleared.
            blob.segments.clear();
            blob.closed = blob.cancelled = false;
            d.InText(0, s);
            ASSERT_EQ(d.Execute(), "");
            ASSERT_FALSE(d.OutNull());
            EXPECT_EQ(blob.Joined(), s);
            EXPECT_EQ(blob.segments.size(), 1u);  // a VARCHAR is always under 64 KiB
            EXPECT_TRUE(blob.closed);
            EXPECT_FALSE(blob.cancelled);
            // The low half must equal the number of blobs created so far, so an id kept from an
            // earlier call would be noticed.
            const auto id = d.Out<ISC_QUAD>();
            EXPECT_EQ(id.gds_quad_high, 0x1234);
            EXPECT_EQ(id.gds_quad_low, static_cast<ISC_ULONG>(d.context.attachment.created));
            EXPECT_EQ(d.context.attachment.transaction, &d.context.transaction);
            // Each parameter takes a single byte in the parameter block below, which is why
            // sub-type -1 and character set 300 are refused as declarations.
            const auto st = static_cast<unsigned char>(c.subType);
            const auto from = static_cast<unsigned char>(c.inCharSet);
            const auto to = static_cast<unsigned char>(c.charSet);
            // After the version byte each entry is a tag, the length 1 and one value. Source and
            // target sub-type are equal, while the character sets come from the argument and the
            // result: for the last case 53 and 4.
            EXPECT_EQ(d.context.attachment.lastBpb,
                      (std::vector<unsigned char>{isc_bpb_version1, isc_bpb_source_type, 1, st,
                                                  isc_bpb_target_type, 1, st, isc_bpb_source_interp,
                                                  1, from, isc_bpb_target_interp, 1, to}));
        }
        // Counts of 1 after seven calls show that the routine released the attachment, transaction
        // and blob it obtained during execution.
        EXPECT_EQ(d.context.attachment.refs, 1);
        EXPECT_EQ(d.context.transaction.refs, 1);
        EXPECT_EQ(d.context.attachment.blob.refs, 1);
    }
}

TEST_F(Udr, StrBlobNullCreatesNoBlob) {
    Declared d("StrBlob", "B", {{SQL_VARYING, 10}}, {{SQL_BLOB, 8, 0, 1, 4}});
    ASSERT_NE(d.fn, nullptr);
    d.SetInNull(0, true);
    EXPECT_EQ(d.Execute(), "");
    EXPECT_TRUE(d.OutNull());
    // A NULL argument must not touch the database at all: no blob is created and no reference to
    // the attachment remains.
    EXPECT_EQ(d.context.attachment.created, 0);
    EXPECT_EQ(d.context.attachment.refs, 1);
}

TEST_F(Udr, StrBlobFailuresReachTheStatusAndLeaveNothingOpen) {
    // The three points at which a blob call can fail, one per round.
    enum Failure { Create, Put, Close };
    for (Failure f : {Create, Put, Close}) {
        SCOPED_TRACE(f);
        Declared d("StrBlob", "B", {{SQL_VARYING, 20000}}, {{SQL_BLOB, 8, 0, 1, 4}});
        ASSERT_NE(d.fn, nullptr);
        fake::Attachment& a = d.context.attachment;
        a.failCreate = f == Create;
        // The number is the index of the segment to refuse: 0 fails the first put and -1 none.
        a.blob.failPutAt = f == Put ? 0 : -1;
        a.blob.failClose = f == Close;
        d.InText(0, std::string(10000, 'x'));  // one segment
        // The text expected below is the one of the call that failed first, so the cancel that
        // follows must not replace it.
        const std::string error = d.Execute();
        EXPECT_EQ(error, f == Create ? "fake: no blob"
                         : f == Close ? "fake: close refused"
                                      : "fake: segment refused");
        EXPECT_FALSE(a.blob.closed);
        // Once the blob exists it has to be cancelled, even when it was the close that failed.
        // After a failed create there is nothing to cancel.
        EXPECT_EQ(a.blob.cancelled, f != Create);
        EXPECT_EQ(a.blob.refs, 1);
        EXPECT_EQ(a.refs, 1);
        EXPECT_EQ(d.context.transaction.refs, 1);
        // The status obtained from the master for the cancel is given back.
        EXPECT_EQ(d.context.master.statuses, f == Create ? 0 : 1);
    }
}

}  // namespace
