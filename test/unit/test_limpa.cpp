// Limpa: the entry point, KeepAlnum and each of its kernels against the
// byte loop, KeepAlnumWithin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif
// glibc's own record of the processor (2.33 and later): a second reading to
// compare the module's CPUID and XGETBV with, in the test only.
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ) && (defined(__x86_64__) || defined(__i386__))
#if __GLIBC_PREREQ(2, 33)
#define _Bool bool  // the header spells C's boolean type, which clang++ rejects
#include <sys/platform/x86.h>
#undef _Bool
#define TAVUDF_TEST_GLIBC_CPU 1
#endif
#endif

#include "myfuncs.h"
#include "random_text.h"
#include "reference.h"
#include "tavUDF.h"

namespace {

using reference::KeepAlnum;

std::string CallLimpa(const std::string& in) {
    std::vector<char> out(in.size() + 1, '#');
    EXPECT_EQ(Limpa(in.c_str(), out.data()), out.data());
    return std::string(out.data());
}

TEST(Limpa, Cases) {
    const struct {
        std::string in, want;
    } cases[] = {
        {"", ""},
        {"123.456.789-09", "12345678909"},
        {"Ab-12 cd", "Ab12cd"},
        {"S\xE3o Paulo", "SoPaulo"},      // single-byte: 0xE3 is one byte
        {"S\xC3\xA3o Paulo", "SoPaulo"},  // UTF-8: two bytes
        {" -./", ""},
        {"\x7F\x80\xFF\xC0\xE0zZ09/:@[`{", "zZ09"},  // around each range's ends
        {"\xE2\x82\xAC 10,00", "1000"},               // euro sign
    };
    for (const auto& c : cases) EXPECT_EQ(CallLimpa(c.in), c.want) << c.in;
}

TEST(Limpa, EveryByteValue) {
    for (int b = 1; b < 256; ++b) {
        const std::string in(1, static_cast<char>(b));
        EXPECT_EQ(CallLimpa(in), KeepAlnum(in)) << b;
    }
}

TEST(Limpa, InPlaceAndNullInput) {
    char s[] = "a-b";
    EXPECT_EQ(Limpa(s, s), s);
    EXPECT_STREQ(s, "ab");

    char out[4] = "xyz";
    EXPECT_EQ(Limpa(nullptr, out), out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Limpa("abc", nullptr), nullptr);
}

TEST(Limpa, RandomBytesAgainstByteLoop) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(1, 255), len(0, 300);
    for (int i = 0; i < 20000; ++i) {
        std::string s(static_cast<std::size_t>(len(rng)), ' ');
        for (char& c : s) c = static_cast<char>(byte(rng));
        const std::string want = KeepAlnum(s);
        ASSERT_EQ(CallLimpa(s), want);
        std::vector<char> inPlace(s.begin(), s.end());
        inPlace.push_back('\0');
        Limpa(inPlace.data(), inPlace.data());
        ASSERT_EQ(std::string(inPlace.data()), want);
    }
}

// ---------------------------------------------------------------------------
// Every variant of the filter against the byte loop above.

struct Variant {
    const char* name;
    std::size_t (*fn)(const char*, std::size_t, char*) noexcept;
    bool available;
};

std::vector<Variant> Variants() {
    std::vector<Variant> v = {{"KeepAlnum", &tav::KeepAlnum, true},
                              {"KeepAlnumBytes", &tav::KeepAlnumBytes, true}};
#if TAVUDF_KEEPALNUM_X86
    v.push_back({"KeepAlnumSse2", &tav::KeepAlnumSse2, tav::CpuHasSse2()});
    v.push_back({"KeepAlnumSsse3", &tav::KeepAlnumSsse3, tav::CpuHasSsse3()});
    v.push_back({"KeepAlnumAvx2", &tav::KeepAlnumAvx2, tav::CpuHasAvx2()});
#endif
    return v;
}

// Runs fn on text placed at inOffset in one buffer, writing at outOffset in
// another (or in place), and checks the result against the byte loop: the
// count, the kept bytes, that nothing before the output or from out + n on
// was written, and that a separate input was not written.
void CheckVariant(const Variant& v, const std::string& text, std::size_t inOffset,
                  std::size_t outOffset, bool inPlace) {
    constexpr char kGuard = '\x5A';  // 'Z': a byte the filter would keep
    const std::string want = KeepAlnum(text);
    const std::size_t n = text.size();
    std::vector<char> inBuf(inOffset + n + 64, kGuard);
    std::memcpy(inBuf.data() + inOffset, text.data(), n);
    char* in = inBuf.data() + inOffset;
    std::vector<char> outBuf(outOffset + n + 64, kGuard);
    char* out = inPlace ? in : outBuf.data() + outOffset;
    const std::size_t kept = v.fn(in, n, out);
    const auto where = [&] {
        return std::string(v.name) + " n=" + std::to_string(n) + " in+" + std::to_string(inOffset) +
               (inPlace ? " in place" : " out+" + std::to_string(outOffset));
    };
    ASSERT_EQ(kept, want.size()) << where();
    ASSERT_EQ(std::string(out, kept), want) << where();
    const std::vector<char>& buf = inPlace ? inBuf : outBuf;
    const std::size_t start = inPlace ? inOffset : outOffset;
    for (std::size_t i = 0; i < start; ++i) ASSERT_EQ(buf[i], kGuard) << where() << " byte " << i;
    // In place the input's own bytes are scratch; a separate output is
    // written no further than the result and the byte after it.
    const std::size_t end = start + (inPlace ? n : std::min(n, kept + 1));
    for (std::size_t i = end; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], kGuard) << where() << " byte " << i;
    if (!inPlace) {
        ASSERT_EQ(std::memcmp(in, text.data(), n), 0) << where() << " input written";
    }
}

TEST(KeepAlnumVariants, LengthsAndAlignmentsAgainstByteLoop) {
    // Every length through several 32-byte blocks, every alignment of the
    // input within a cache line, each with a separate output (at its own
    // alignment) and in place, at three densities of kept bytes.
    std::mt19937 rng(11);
    for (const Variant& v : Variants()) {
        if (!v.available) continue;
        for (std::size_t n = 0; n <= 300; ++n)
            for (std::size_t offset = 0; offset < 64; ++offset) {
                const int keep = static_cast<int>((n + offset) % 3) * 45 + 5;  // 5, 50, 95 %
                const std::string text = RandomText(rng, n, keep);
                CheckVariant(v, text, offset, (offset * 7) % 64, false);
                CheckVariant(v, text, offset, 0, true);
                if (HasFatalFailure()) return;
            }
    }
}

TEST(KeepAlnumVariants, LongTextsAgainstByteLoop) {
    std::mt19937 rng(12);
    for (const Variant& v : Variants()) {
        if (!v.available) continue;
        for (std::size_t n : {32767u, 32768u, 32769u, 65535u})
            for (int keep : {0, 10, 50, 90, 100})
                for (std::size_t offset : {0u, 1u, 15u, 31u, 33u}) {
                    const std::string text = RandomText(rng, n, keep);
                    CheckVariant(v, text, offset, 63 - offset, false);
                    CheckVariant(v, text, offset, 0, true);
                    if (HasFatalFailure()) return;
                }
    }
}

TEST(KeepAlnumVariants, EveryMaskOfASixteenByteBlock) {
    // A block's kept-byte mask picks the packing: all 65,536 masks of a
    // 16-byte block, at each of the three 16-byte positions of a 48-byte
    // text (the first and second half of a 32-byte block, and a 16-byte
    // block of its own), with the other bytes mixed.
    std::mt19937 rng(13);
    const char* const kept = "a0Zz9A";
    const char* const dropped = "-\x80/:@[`{\xFF ";
    for (const Variant& v : Variants()) {
        if (!v.available) continue;
        for (unsigned position = 0; position < 3; ++position) {
            std::string text = RandomText(rng, 48, 50);
            for (unsigned mask = 0; mask < 65536; ++mask) {
                for (unsigned i = 0; i < 16; ++i)
                    text[position * 16 + i] =
                        (mask >> i) & 1u ? kept[(mask + i) % 6] : dropped[(mask + i) % 10];
                std::string buf = text;
                const std::size_t kept = v.fn(buf.data(), buf.size(), buf.data());
                ASSERT_EQ(buf.substr(0, kept), KeepAlnum(text)) << v.name << " mask " << mask;
            }
        }
    }
}

TEST(KeepAlnumVariants, EveryByteValueInEveryBlockPosition) {
    // Each byte value at each position of a 64-byte text of kept bytes: the
    // classification is per lane, so a lane that misreads one value shows.
    for (const Variant& v : Variants()) {
        if (!v.available) continue;
        for (int b = 0; b < 256; ++b)
            for (std::size_t position = 0; position < 64; ++position) {
                std::string text(64, 'k');
                text[position] = static_cast<char>(b);
                std::string out(64, '#');
                const std::size_t kept = v.fn(text.data(), text.size(), out.data());
                ASSERT_EQ(out.substr(0, kept), KeepAlnum(text))
                    << v.name << " byte " << b << " at " << position;
            }
    }
}

#if defined(__unix__)
TEST(KeepAlnumVariants, NoReadPastTheEnd) {
    // The text ends on the last byte of a readable page, the next page
    // unmapped: a read past its end faults.
    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_GT(page, 0);
    const auto size = static_cast<std::size_t>(page);
    void* const map =
        mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char* const base = static_cast<char*>(map);
    ASSERT_EQ(mprotect(base + size, size, PROT_NONE), 0);
    std::mt19937 rng(14);
    std::vector<char> out(size + 1);
    for (const Variant& v : Variants()) {
        if (!v.available) continue;
        for (std::size_t n = 0; n < 200 && !HasFatalFailure(); ++n) {
            const std::string text = RandomText(rng, n, 60);
            char* const in = base + size - n;
            std::memcpy(in, text.data(), n);
            std::size_t kept = v.fn(in, n, out.data());
            EXPECT_EQ(std::string(out.data(), kept), KeepAlnum(text)) << v.name << " n=" << n;
            kept = v.fn(in, n, in);
            EXPECT_EQ(std::string(in, kept), KeepAlnum(text)) << v.name << " in place n=" << n;
        }
    }
    munmap(map, 2 * size);
}
#endif

#if defined(__unix__)
// Two pages, the second unmapped: an output that ends on the first page's
// last byte faults at the first byte written past it.
class GuardPage {
  public:
    GuardPage() {
        const long page = sysconf(_SC_PAGESIZE);
        size_ = page > 0 ? static_cast<std::size_t>(page) : 0;
        void* const map = size_ ? mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                : MAP_FAILED;
        if (map == MAP_FAILED) return;
        base_ = static_cast<char*>(map);
        if (mprotect(base_ + size_, size_, PROT_NONE) != 0) {
            munmap(base_, 2 * size_);
            base_ = nullptr;
        }
    }
    ~GuardPage() {
        if (base_) munmap(base_, 2 * size_);
    }
    GuardPage(const GuardPage&) = delete;
    GuardPage& operator=(const GuardPage&) = delete;
    bool ok() const { return base_ != nullptr; }
    // The last room bytes before the unmapped page.
    char* Last(std::size_t room) const { return base_ + size_ - room; }

  private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
};

TEST(KeepAlnumVariants, NoWritePastTheResultAndItsNul) {
    // Inputs of every length up to 300 (several blocks of each kernel),
    // whose kept bytes come anywhere in them at every density, into an
    // output of exactly the result's length and one byte more, which ends
    // where the unmapped page begins.  The kept bytes are written, then the
    // NUL, as Limpa does.
    GuardPage guard;
    ASSERT_TRUE(guard.ok());
    std::mt19937 rng(16);
    for (const Variant& v : Variants()) {
        if (!v.available) continue;
        for (std::size_t n = 0; n <= 300; ++n)
            for (int keep : {0, 3, 10, 30, 60, 90, 100}) {
                const std::string text = RandomText(rng, n, keep);
                const std::string want = KeepAlnum(text);
                char* const out = guard.Last(want.size() + 1);
                const std::size_t kept = v.fn(text.data(), n, out);
                out[kept] = '\0';
                ASSERT_EQ(std::string(out), want) << v.name << " n=" << n << " keep=" << keep;
            }
    }
}

TEST(Limpa, OutputExactlyAsLongAsTheResult) {
    // What a CSTRING(11) or CSTRING(15) result gets from the server for a
    // long input that keeps 11 bytes: the result ends at the unmapped page.
    GuardPage guard;
    ASSERT_TRUE(guard.ok());
    for (const std::string& tail : {std::string(89, ' '), std::string(89, '-'),
                                    std::string(200, '.') + "x"}) {
        const std::string in = "123.456.789-09" + tail;
        const std::string want = KeepAlnum(in);
        char* const out = guard.Last(want.size() + 1);
        EXPECT_EQ(Limpa(in.c_str(), out), out);
        EXPECT_EQ(std::string(out), want);
    }
}
#endif

#if TAVUDF_KEEPALNUM_X86
TEST(KeepAlnumVariants, FeatureChecksAgreeWithTheCompilerAndTheCLibrary) {
    // The module reads the processor itself (CPUID, and XGETBV for the
    // system's saving of the AVX registers); the compiler's runtime and,
    // where it has one, glibc's record filled by its loader are independent
    // readings of the same facts, so the dispatch picks the kernel they would.
    __builtin_cpu_init();
    EXPECT_EQ(tav::CpuHasSse2(), __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(tav::CpuHasSsse3(), __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(tav::CpuHasAvx2(),
              __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"));
#ifdef TAVUDF_TEST_GLIBC_CPU
    EXPECT_EQ(tav::CpuHasSse2(), CPU_FEATURE_ACTIVE(SSE2));
    EXPECT_EQ(tav::CpuHasSsse3(), CPU_FEATURE_ACTIVE(SSSE3));
    EXPECT_EQ(tav::CpuHasAvx2(), CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT));
#endif
    std::printf("kernel chosen: %s\n", tav::CpuHasAvx2()    ? "KeepAlnumAvx2"
                                      : tav::CpuHasSsse3() ? "KeepAlnumSsse3"
                                      : tav::CpuHasSse2()  ? "KeepAlnumSse2"
                                                           : "KeepAlnumBytes");
    for (const Variant& v : Variants())
        if (!v.available) std::printf("%s: not supported by this processor, not run\n", v.name);
}
#endif

TEST(KeepAlnumWithin, AnyRoomAgainstByteLoop) {
    // Texts with NUL bytes around the stack buffer's piece size, into every
    // kind of room: more than the input, exactly the result, one byte short,
    // none, and random.  A result that does not fit is refused, and nothing
    // is written from out + room on in either case.
    constexpr char kGuard = '\x5A';
    std::mt19937 rng(15);
    for (std::size_t n : {0u, 1u, 2u, 100u, 2047u, 2048u, 2049u, 4096u, 4097u, 10000u, 32765u}) {
        for (int keep : {0, 3, 50, 100}) {
            const std::string text = RandomText(rng, n, keep);
            const std::string want = KeepAlnum(text);
            std::uniform_int_distribution<std::size_t> anyRoom(0, n + 1);
            for (std::size_t room : {n + 8, n, want.size(), want.size() - 1, std::size_t{0},
                                     anyRoom(rng)}) {
                if (room == static_cast<std::size_t>(-1)) continue;  // want empty: no "one short"
                std::vector<char> out(room + 64, kGuard);
                const std::size_t kept = tav::KeepAlnumWithin(text.data(), n, out.data(), room);
                const auto where = [&] {
                    return "n=" + std::to_string(n) + " keep=" + std::to_string(keep) +
                           " room=" + std::to_string(room);
                };
                if (want.size() <= room) {
                    ASSERT_EQ(kept, want.size()) << where();
                    ASSERT_EQ(std::string(out.data(), kept), want) << where();
                } else {
                    ASSERT_EQ(kept, tav::kNoRoom) << where();
                }
                for (std::size_t i = room; i < out.size(); ++i)
                    ASSERT_EQ(out[i], kGuard) << where() << " byte " << i;
            }
        }
    }
}

}  // namespace
