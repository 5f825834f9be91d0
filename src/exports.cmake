# The modules' exports and imports, each name written once.  The build makes
# the ELF version scripts and the Windows module-definition files from these
# lists (src/CMakeLists.txt, src/udr/CMakeLists.txt), and every export check
# reads them: test/unit/check_exports.cmake, check_pe_exports.cmake, and the
# header tav_exports.h (made by test/unit/CMakeLists.txt from
# tav_exports.h.in) that test_exports.cpp, test_loader.cpp and the UDR tests
# include.

# tavUDF.so / tavUDF.dll: the entry points, in ordinal order (Power is
# ordinal 1 of the DLL, FDOM ordinal 4).
set(TAVUDF_EXPORTS Power StrBlob Limpa FDOM)

# libtavUDR.so / tavUDR.dll: the UDR engine's entry point.
set(TAVUDR_EXPORTS firebird_udr_plugin)

# What each shipped module may import, as its dynamic symbol table (ELF) or
# its import table (PE) names it; the checks fail on any other import, and
# always on the C++ exception runtime (TAVUDF_FORBIDDEN_IMPORTS).  The
# legacy module calls strlen, and the stack protector's failure routine;
# the rest of its ELF list is what the compiler's start files refer to
# weakly.
set(TAVUDF_ELF_IMPORTS strlen __stack_chk_fail
    __cxa_finalize __gmon_start__ _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable)
# The UDR module links the C++ runtime statically (exceptions carry the
# server's errors inside its routines): what that runtime and the module's
# messages (snprintf) need of the C library.  __tls_get_addr is
# ___tls_get_addr on 32-bit x86.
set(TAVUDR_ELF_IMPORTS ${TAVUDF_ELF_IMPORTS}
    __cxa_atexit __cxa_pure_virtual __pthread_key_create __snprintf_chk __tls_get_addr
    ___tls_get_addr abort dl_iterate_phdr fputc fputs free fwrite malloc memcpy
    pthread_mutex_lock pthread_mutex_unlock pthread_once realloc snprintf sprintf stderr
    strcmp strncmp syscall)
# What the aarch64 modules import beside those (test/unit's check, given
# -DPROCESSOR): the stack protector's canary, a global of the C library
# there; Power's general case (pow, and the steps in binary128) from libm;
# for the UDR module also what its C++ runtime asks of the processor's
# features, memset and strchr.
set(TAVUDF_ELF_IMPORTS_AARCH64 __stack_chk_guard pow exp2l log2l nearbyintl scalbnl)
set(TAVUDR_ELF_IMPORTS_AARCH64 ${TAVUDF_ELF_IMPORTS_AARCH64} __getauxval memset strchr)
# Windows: both DLLs link the MinGW C, C++, GCC and threads runtimes
# statically; these are what those runtimes import from the system DLLs
# (kernel32, msvcrt, advapi32 for the stack protector's seed), for 64- and
# 32-bit builds.
set(TAVUDF_PE_IMPORTS
    AddVectoredExceptionHandler CloseHandle CreateEventA CreateSemaphoreA CryptAcquireContextA
    CryptGenRandom CryptReleaseContext DeleteCriticalSection DuplicateHandle EnterCriticalSection
    FreeLibrary GetCurrentProcess GetCurrentProcessId GetCurrentThread GetCurrentThreadId
    GetHandleInformation GetLastError GetModuleHandleA GetModuleHandleW GetProcAddress
    GetProcessAffinityMask GetSystemTimeAsFileTime GetThreadContext GetThreadPriority
    GetTickCount64 InitializeCriticalSection IsDBCSLeadByteEx IsDebuggerPresent
    IsProcessorFeaturePresent LeaveCriticalSection LoadLibraryA MultiByteToWideChar OpenProcess
    OutputDebugStringA RaiseException ReleaseSemaphore RemoveVectoredExceptionHandler ResetEvent
    ResumeThread RtlCaptureContext RtlLookupFunctionEntry RtlUnwindEx RtlVirtualUnwind SetEvent
    SetLastError SetProcessAffinityMask SetThreadContext SetThreadPriority Sleep SuspendThread
    TlsAlloc TlsGetValue TlsSetValue TryEnterCriticalSection VirtualProtect VirtualQuery
    WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte __C_specific_handler
    ___lc_codepage_func ___mb_cur_max_func __iob_func __mb_cur_max _amsg_exit _beginthreadex
    _close _endthreadex _errno _exit _initterm _iob _lock _open _setjmp _setjmp3 _strdup _ultoa
    _unlock _write abort atoi calloc exit fprintf fputc fputs free fwrite localeconv longjmp
    malloc memcpy memmove memset printf realloc setlocale signal strchr strcmp strerror strlen
    strncmp vfprintf wcslen)
set(TAVUDR_PE_IMPORTS ${TAVUDF_PE_IMPORTS})

# Never imported by a shipped module: the C++ exception runtime.  Nothing in
# the legacy module throws, and the UDR module has its runtime linked in.
set(TAVUDF_FORBIDDEN_IMPORTS __cxa_throw __cxa_allocate_exception __cxa_begin_catch
    __cxa_rethrow _Unwind_Resume __gxx_personality_v0)
