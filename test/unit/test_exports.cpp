// The built module as the server sees it: dlopen, then dlsym by exact name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "ibase.h"
#include "near_misses.h"
#include "tav_exports.h"

namespace {

using namespace tav_exports;

// RTLD_NOW makes an unresolved symbol fail the load itself instead of a later call. Pointers from
// dlsym are good only while the Module lives.
struct Module {
    void* handle = dlopen(TAVUDF_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ~Module() {
        if (handle) dlclose(handle);
    }
};

TEST(Exports, ExactNamesResolveOthersDoNot) {
    Module m;
    // Must stop here on failure: glibc takes a null handle as RTLD_DEFAULT, and dlsym would then
    // search the whole process.
    ASSERT_NE(m.handle, nullptr) << dlerror();
    for (const Export& e : kTavUDF) EXPECT_NE(dlsym(m.handle, e.name), nullptr) << e.name;
    for (const std::string& name : NearMisses())
        EXPECT_EQ(dlsym(m.handle, name.c_str()), nullptr) << name;
}

TEST(Exports, CallsThroughTheLoadedModule) {
    Module m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    using PowerFn = PARAMDSC* (*)(PARAMDSC*, PARAMDSC*, PARAMDSC*);
    using FdomFn = ISC_TIMESTAMP* (*)(ISC_TIMESTAMP*);
    using LimpaFn = char* (*)(const char*, char*);
    using StrBlobFn = BLOBCALLBACK (*)(const char*, BLOBCALLBACK);
    // The casts are unchecked, so each alias above must match the exported function's real
    // signature.
    auto power = reinterpret_cast<PowerFn>(dlsym(m.handle, TavUDF::Power.name));
    auto fdom = reinterpret_cast<FdomFn>(dlsym(m.handle, TavUDF::FDOM.name));
    auto limpa = reinterpret_cast<LimpaFn>(dlsym(m.handle, TavUDF::Limpa.name));
    auto strblob = reinterpret_cast<StrBlobFn>(dlsym(m.handle, TavUDF::StrBlob.name));
    ASSERT_TRUE(power && fdom && limpa && strblob);

    int base = 12345, exponent = 2;
    double value = 0;
    // Scale -2 makes 12345 read as 123.45, whose square is 15239.9025.
    PARAMDSC b{9, -2, 4, 0, 0, reinterpret_cast<ISC_UCHAR*>(&base)};
    PARAMDSC e{9, 0, 4, 0, 0, reinterpret_cast<ISC_UCHAR*>(&exponent)};
    PARAMDSC r{12, 0, 8, 0, 0, reinterpret_cast<ISC_UCHAR*>(&value)};
    EXPECT_EQ(power(&b, &e, &r), &r);
    EXPECT_EQ(value, 15239.9025);

    // Changed in place: 29 February 2024 goes back 28 days to the 1st, and the time, in 1/10000 s,
    // is cut to whole milliseconds.
    ISC_TIMESTAMP ts{60369, 495101234};
    EXPECT_EQ(fdom(&ts), &ts);
    EXPECT_EQ(ts.timestamp_date, 60341);
    EXPECT_EQ(ts.timestamp_time, 495101230u);

    char out[32];
    EXPECT_STREQ(limpa("123.456.789-09", out), "12345678909");

    // A null blob comes back as null.
    EXPECT_EQ(strblob("x", nullptr), nullptr);
}

}  // namespace
