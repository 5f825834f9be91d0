// The built DLL as the server on Windows sees it: LoadLibrary, then
// GetProcAddress by name and by ordinal, and calls through what it returns.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "ibase.h"
#include "near_misses.h"
#include "tav_exports.h"

namespace {

// Holds one LoadLibrary reference for the length of a test. A failed load leaves handle null, so
// the tests assert on it before use, and the destructor skips FreeLibrary. Pointers taken from the
// handle are good only while the Module lives.
struct Module {
    HMODULE handle = LoadLibraryA(TAVUDF_MODULE_PATH);
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
};

// FARPROC -> a typed entry point; through void(*)(void), the one function
// type that any other converts to without a warning.
template <typename Fn>
Fn As(FARPROC p) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(p));
}

// GetProcAddress takes a name or an ordinal through the same parameter: MAKEINTRESOURCEA puts the
// ordinal in the low word with the rest zero, which marks it as not being a string.
FARPROC ByOrdinal(HMODULE m, WORD ordinal) { return GetProcAddress(m, MAKEINTRESOURCEA(ordinal)); }

using namespace tav_exports;

TEST(Loader, NamesAndOrdinalsFindTheSameEntryPoints) {
    Module m;
    ASSERT_NE(m.handle, nullptr) << "LoadLibrary failed, error " << GetLastError();
    for (const Export& e : kTavUDF) {
        const FARPROC byName = GetProcAddress(m.handle, e.name);
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(ByOrdinal(m.handle, e.ordinal), byName) << e.name << " @" << e.ordinal;
    }
    constexpr WORD kCount = sizeof kTavUDF / sizeof kTavUDF[0];
    // These probes expect the table's ordinals to run from 1 to kCount without gaps: 0 lies just
    // below, kCount + 1 and kCount + 2 just above. An export added at the next ordinal but not to
    // kTavUDF fails here.
    for (WORD ordinal : {WORD{0}, WORD(kCount + 1), WORD(kCount + 2), WORD{100}})
        EXPECT_EQ(ByOrdinal(m.handle, ordinal), nullptr) << ordinal;
    for (const std::string& name : NearMisses())
        EXPECT_EQ(GetProcAddress(m.handle, name.c_str()), nullptr) << name;
}

TEST(Loader, NoRuntimeDllComesWithTheModule) {
    Module m;
    ASSERT_NE(m.handle, nullptr);
    // GetModuleHandleA finds only what is already loaded in the process and loads nothing itself.
    // The test program must therefore not bring in these DLLs either, or the check fails whatever
    // the module does.
    for (const char* dll : {"libstdc++-6.dll", "libgcc_s_dw2-1.dll", "libgcc_s_seh-1.dll",
                            "libgcc_s_sjlj-1.dll", "libwinpthread-1.dll"})
        EXPECT_EQ(GetModuleHandleA(dll), nullptr) << dll;
}

struct Segments {
    int calls = 0;
    const ISC_UCHAR* buffer = nullptr;
    ISC_USHORT length = 0;
};

// Keeps the pointer and not a copy of the bytes, so that the test can compare it with the address
// of the text it passed in.
void PutSegment(void* handle, const ISC_UCHAR* buffer, ISC_USHORT length) {
    auto* s = static_cast<Segments*>(handle);
    ++s->calls;
    s->buffer = buffer;
    s->length = length;
}

TEST(Loader, CallsThroughOrdinals) {
    Module m;
    ASSERT_NE(m.handle, nullptr);
    using PowerFn = PARAMDSC*(__cdecl*)(PARAMDSC*, PARAMDSC*, PARAMDSC*);
    using StrBlobFn = BLOBCALLBACK(__cdecl*)(const char*, BLOBCALLBACK);
    using LimpaFn = char*(__cdecl*)(const char*, char*);
    using FdomFn = ISC_TIMESTAMP*(__cdecl*)(ISC_TIMESTAMP*);
    // The pointer types must match the exports in signature and in __cdecl: the casts in As hide a
    // mismatch from the compiler.
    auto power = As<PowerFn>(ByOrdinal(m.handle, TavUDF::Power.ordinal));
    auto strblob = As<StrBlobFn>(ByOrdinal(m.handle, TavUDF::StrBlob.ordinal));
    auto limpa = As<LimpaFn>(ByOrdinal(m.handle, TavUDF::Limpa.ordinal));
    auto fdom = As<FdomFn>(ByOrdinal(m.handle, TavUDF::FDOM.ordinal));
    ASSERT_TRUE(power && strblob && limpa && fdom);

    // NUMERIC(9,2) 123.45 squared; then a NULL exponent gives NULL.
    int base = 12345, exponent = 2;
    double value = 0;
    PARAMDSC b{dtype_long, -2, 4, 0, 0, reinterpret_cast<ISC_UCHAR*>(&base)};
    PARAMDSC e{dtype_long, 0, 4, 0, 0, reinterpret_cast<ISC_UCHAR*>(&exponent)};
    PARAMDSC r{dtype_double, 0, 8, 0, 0, reinterpret_cast<ISC_UCHAR*>(&value)};
    EXPECT_EQ(power(&b, &e, &r), &r);
    EXPECT_EQ(value, 15239.9025);
    EXPECT_EQ(r.dsc_flags, 0);
    // Only the flag changes. The descriptor still points at the valid exponent 2, so a NULL result
    // can come from nothing but DSC_null.
    e.dsc_flags = DSC_null;
    EXPECT_EQ(power(&b, &e, &r), &r);
    EXPECT_EQ(r.dsc_flags, DSC_null);

    Segments segments;
    blobcallback blob{};
    blob.blob_handle = &segments;
    blob.blob_put_segment = &PutSegment;
    const char text[] = "hello";
    EXPECT_EQ(strblob(text, &blob), &blob);
    EXPECT_EQ(segments.calls, 1);
    // The same address means that the text was handed over without a copy, in one segment whose
    // length of 5 leaves out the NUL.
    EXPECT_EQ(segments.buffer, reinterpret_cast<const ISC_UCHAR*>(text));
    EXPECT_EQ(segments.length, 5);
    EXPECT_EQ(strblob(text, nullptr), nullptr);

    char out[32];
    EXPECT_EQ(limpa("123.456.789-09", out), out);
    EXPECT_STREQ(out, "12345678909");

    // 2024-04-28 13:45:10.1234 -> 2024-04-01 13:45:10.1230
    ISC_TIMESTAMP ts{60428, 495101234};
    EXPECT_EQ(fdom(&ts), &ts);
    // The 28th goes back 27 days, 60428 - 27 = 60401, and the time loses only its last digit, 4.
    EXPECT_EQ(ts.timestamp_date, 60401);
    EXPECT_EQ(ts.timestamp_time, 495101230u);
    EXPECT_EQ(fdom(nullptr), nullptr);
}

}  // namespace
