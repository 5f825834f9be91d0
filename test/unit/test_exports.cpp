// The built module as the server sees it: dlopen, then dlsym by exact name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "ibase.h"

namespace {

struct Module {
    void* handle = dlopen(TAVUDF_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ~Module() {
        if (handle) dlclose(handle);
    }
};

TEST(Exports, ExactNamesResolveOthersDoNot) {
    Module m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    for (const char* name : {"Power", "StrBlob", "Limpa", "FDOM"})
        EXPECT_NE(dlsym(m.handle, name), nullptr) << name;
    for (const char* name : {"power", "POWER", "fdom", "Fdom", "limpa", "LIMPA", "strblob",
                             "STRBLOB", "_Power", "ReadNumericDesc", "RealPower"})
        EXPECT_EQ(dlsym(m.handle, name), nullptr) << name;
}

TEST(Exports, CallsThroughTheLoadedModule) {
    Module m;
    ASSERT_NE(m.handle, nullptr) << dlerror();
    using PowerFn = PARAMDSC* (*)(PARAMDSC*, PARAMDSC*, PARAMDSC*);
    using FdomFn = ISC_TIMESTAMP* (*)(ISC_TIMESTAMP*);
    using LimpaFn = char* (*)(const char*, char*);
    using StrBlobFn = BLOBCALLBACK (*)(const char*, BLOBCALLBACK);
    auto power = reinterpret_cast<PowerFn>(dlsym(m.handle, "Power"));
    auto fdom = reinterpret_cast<FdomFn>(dlsym(m.handle, "FDOM"));
    auto limpa = reinterpret_cast<LimpaFn>(dlsym(m.handle, "Limpa"));
    auto strblob = reinterpret_cast<StrBlobFn>(dlsym(m.handle, "StrBlob"));
    ASSERT_TRUE(power && fdom && limpa && strblob);

    int base = 12345, exponent = 2;
    double value = 0;
    PARAMDSC b{9, -2, 4, 0, 0, reinterpret_cast<ISC_UCHAR*>(&base)};
    PARAMDSC e{9, 0, 4, 0, 0, reinterpret_cast<ISC_UCHAR*>(&exponent)};
    PARAMDSC r{12, 0, 8, 0, 0, reinterpret_cast<ISC_UCHAR*>(&value)};
    EXPECT_EQ(power(&b, &e, &r), &r);
    EXPECT_EQ(value, 15239.9025);

    ISC_TIMESTAMP ts{60369, 495101234};
    EXPECT_EQ(fdom(&ts), &ts);
    EXPECT_EQ(ts.timestamp_date, 60341);
    EXPECT_EQ(ts.timestamp_time, 495101230u);

    char out[32];
    EXPECT_STREQ(limpa("123.456.789-09", out), "12345678909");

    EXPECT_EQ(strblob("x", nullptr), nullptr);
}

}  // namespace
