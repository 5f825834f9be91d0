// A test program that loads a DLL which crashes when it is unloaded
// (unload_crash.c): its tests pass, yet the program must fail, as the
// server would when a module crashed on its way out.  The CTest tests that
// run it (test/unit/CMakeLists.txt) pass only when the run reports the
// access violation.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

HMODULE Load() {
    HMODULE m = LoadLibraryA(TAVUDF_UNLOAD_CRASH_DLL);
    if (m) {
        auto loaded = reinterpret_cast<int (*)()>(
            reinterpret_cast<void (*)()>(GetProcAddress(m, "UnloadCrashLoaded")));
        if (!loaded || loaded() != 1) return nullptr;
    }
    return m;
}

TEST(UnloadCrash, AtFreeLibrary) {
    HMODULE m = Load();
    ASSERT_NE(m, nullptr) << "LoadLibrary failed, error " << GetLastError();
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(UnloadCrash, AtExit) {
    ASSERT_NE(Load(), nullptr) << "LoadLibrary failed, error " << GetLastError();
}

}  // namespace
