// glibc_floor.cpp - linked into each Linux module, so that the module loads
// into a server on glibc 2.17 or later although it is built on a newer one.
//
// The modules carry the C++ runtime and GCC's unwinder inside (linked with
// -static-libstdc++ -static-libgcc): the servers of older systems have an
// older libstdc++, or none.  Built against a recent glibc, those archives
// refer to four symbols that older glibc versions lack; each is defined
// here, inside the module (the export list keeps them local), so that the
// references bind to these definitions instead of the C library's:
//
//   __libc_single_threaded (glibc 2.32)  the C++ runtime's guard for static
//       initialisation skips its locking where this says the process has one
//       thread.  Here it is always 0: the locked path, right everywhere.
//   pthread_once, __pthread_key_create (glibc 2.34 versions)  the unwinder
//       takes them as weak references, which the linker binds to the newest
//       version.  These call the versions every glibc has (in libpthread
//       before 2.34, which every multi-threaded server has loaded).
//   _dl_find_object (glibc 2.35)  the unwinder's way to the exception tables
//       of the code being unwound; here found with dl_iterate_phdr, the way
//       it used before that function existed.
//
// The result: no symbol version above GLIBC_2.17, nothing but libc, libm and
// the dynamic loader needed.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#define TAVUDF_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__i386__)
#define TAVUDF_GLIBC_BASE "GLIBC_2.0"
#elif defined(__aarch64__)
#define TAVUDF_GLIBC_BASE "GLIBC_2.17"
#else
#error "glibc_floor.cpp: the first glibc symbol version of this architecture is not known"
#endif

#define TAVUDF_LOCAL __attribute__((visibility("hidden")))

extern "C" {

TAVUDF_LOCAL char __libc_single_threaded = 0;

// The first versions of the two, weak: a process without threads may lack
// them before glibc 2.34.
int tavudf_pthread_once_v0(pthread_once_t*, void (*)()) __attribute__((weak));
int tavudf_pthread_key_create_v0(pthread_key_t*, void (*)(void*)) __attribute__((weak));
__asm__(".symver tavudf_pthread_once_v0, pthread_once@" TAVUDF_GLIBC_BASE);
__asm__(".symver tavudf_pthread_key_create_v0, __pthread_key_create@" TAVUDF_GLIBC_BASE);

TAVUDF_LOCAL int pthread_once(pthread_once_t* once, void (*init)()) {
    if (tavudf_pthread_once_v0) return tavudf_pthread_once_v0(once, init);
    return -1;  // no threads: the unwinder then initialises without it
}

TAVUDF_LOCAL int __pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    if (tavudf_pthread_key_create_v0) return tavudf_pthread_key_create_v0(key, destructor);
    return -1;
}

#ifdef DLFO_STRUCT_HAS_EH_DBASE  // glibc 2.35 and later, whose unwinder calls it
namespace {

struct Search {
    std::uintptr_t pc;
    dl_find_object* result;
};

int FindObject(dl_phdr_info* info, std::size_t, void* data) {
    Search& s = *static_cast<Search*>(data);
    const ElfW(Phdr)* frames = nullptr;
    const ElfW(Phdr)* dynamic = nullptr;
    std::uintptr_t start = UINTPTR_MAX, end = 0;
    bool contains = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type == PT_LOAD) {
            const std::uintptr_t from = info->dlpi_addr + p.p_vaddr, to = from + p.p_memsz;
            if (s.pc >= from && s.pc < to) contains = true;
            if (from < start) start = from;
            if (to > end) end = to;
        } else if (p.p_type == PT_GNU_EH_FRAME) {
            frames = &p;
        } else if (p.p_type == PT_DYNAMIC) {
            dynamic = &p;
        }
    }
    if (!contains) return 0;
    if (!frames) return -1;  // found, without exception tables
    dl_find_object& r = *s.result;
    std::memset(&r, 0, sizeof r);
    r.dlfo_map_start = reinterpret_cast<void*>(start);
    r.dlfo_map_end = reinterpret_cast<void*>(end);
    r.dlfo_eh_frame = reinterpret_cast<void*>(info->dlpi_addr + frames->p_vaddr);
#if DLFO_STRUCT_HAS_EH_DBASE
    // The data base of the tables' encodings: the object's global offset
    // table, which the loader has relocated in place in its dynamic section.
    if (dynamic) {
        for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + dynamic->p_vaddr);
             d->d_tag != DT_NULL; ++d) {
            if (d->d_tag == DT_PLTGOT) {
                r.dlfo_eh_dbase = reinterpret_cast<void*>(d->d_un.d_ptr);
                break;
            }
        }
    }
#else
    (void)dynamic;
#endif
    return 1;
}

}  // namespace

TAVUDF_LOCAL int _dl_find_object(void* pc, dl_find_object* result) {
    Search s{reinterpret_cast<std::uintptr_t>(pc), result};
    return dl_iterate_phdr(FindObject, &s) == 1 ? 0 : -1;
}
#endif

}  // extern "C"
