// The main function of the test programs of a Windows build.
//
// On Windows GoogleTest watches each thread that touches its thread-local
// data with a thread of its own, which waits for the watched thread to end.
// With GoogleTest's own main the watched thread is the main thread, so a
// test program exits with that watcher still blocked in its wait, and the
// exit tears it down.  Under wine (8.0, 32-bit) that teardown races with the
// exit of the process, which now and then dies of SIGSEGV after its last
// test passed.  Here the tests run on a thread of their own: when it ends,
// its watcher ends too, and the main thread returns only once it is the last
// thread of the process.  The process then exits as any program does, the
// DLL_PROCESS_DETACH of every module still loaded included.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <thread>

namespace {

// Waits, up to 10 s a thread, for the other threads of the process to end.
// True when the calling thread is the only one left.
bool WaitForOtherThreads() {
    const DWORD self = GetCurrentThreadId();
    const DWORD process = GetCurrentProcessId();
    for (int round = 0; round < 3; ++round) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return false;
        THREADENTRY32 entry;
        entry.dwSize = sizeof entry;
        bool others = false;
        for (BOOL ok = Thread32First(snapshot, &entry); ok; ok = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
            others = true;
            if (HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID)) {
                WaitForSingleObject(thread, 10000);
                CloseHandle(thread);
            }
        }
        CloseHandle(snapshot);
        if (!others) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int result = 1;
    std::thread tests([&] {
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    });
    tests.join();
    if (!WaitForOtherThreads()) std::fprintf(stderr, "test program: a thread did not end\n");
    return result;
}
