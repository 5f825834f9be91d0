// A DLL that crashes when it is unloaded (DLL_PROCESS_DETACH), for the
// Windows builds' own check that such a crash fails a test under wine,
// which catches it and goes on (test_unload_crash.cpp).  Never installed.
#include <windows.h>

extern "C" __declspec(dllexport) int UnloadCrashLoaded() { return 1; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    static_cast<void>(instance);
    static_cast<void>(reserved);
    if (reason == DLL_PROCESS_DETACH) {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;  // an access violation, as a real fault gives
    }
    return TRUE;
}
