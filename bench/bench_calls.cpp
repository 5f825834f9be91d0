// bench_calls - what one call of each entry point costs, beside what a C++
// programmer would write instead.  Google Benchmark; every case reports the
// best of its repetitions ("_min") so that shared machines' noise inflates
// neither side.  bench/run-bench.sh pairs the cases into bench/results.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datetime.h"
#include "ibase.h"
#include "myfuncs.h"
#include "tavUDF.h"

namespace {

// ---------------------------------------------------------------------------
// Power, by descriptor, and std::pow on the same doubles.

struct Desc {
    PARAMDSC desc{};
    alignas(8) unsigned char area[8]{};
    template <typename T>
    Desc(unsigned char dtype, T value, signed char scale = 0) {
        desc.dsc_dtype = dtype;
        desc.dsc_scale = scale;
        desc.dsc_length = sizeof(T);
        desc.dsc_address = area;
        std::memcpy(area, &value, sizeof value);
    }
    Desc(const Desc& other) : desc(other.desc) {  // the copy points at its own value
        std::memcpy(area, other.area, sizeof area);
        desc.dsc_address = area;
    }
    Desc& operator=(const Desc&) = delete;
};

void PowerCase(benchmark::State& state, Desc base, Desc exponent) {
    Desc result(dtype_double, 0.0);
    PARAMDSC* b = &base.desc;
    PARAMDSC* e = &exponent.desc;
    PARAMDSC* r = &result.desc;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(Power(b, e, r));
        benchmark::ClobberMemory();
    }
}

void StdPowCase(benchmark::State& state, double base, double exponent) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(base);
        benchmark::DoNotOptimize(exponent);
        double r = std::pow(base, exponent);
        benchmark::DoNotOptimize(r);
    }
}

// ---------------------------------------------------------------------------
// FDOM, and the same with <chrono>: the record's day to a calendar date, day
// 1 of its month back to a day number, the tenth-of-a-millisecond digit off.

constexpr ISC_TIMESTAMP kStamp{60369, 495101234};  // 24 Feb 2024 13:45:10.1234

ISC_TIMESTAMP* ChronoFirstOfMonth(ISC_TIMESTAMP* ts) noexcept {
    using namespace std::chrono;
    constexpr int kUnixEpoch = 40587;  // 1 Jan 1970 as a day of the record
    const year_month_day date{sys_days{days{ts->timestamp_date - kUnixEpoch}}};
    const sys_days first{date.year() / date.month() / 1};
    ts->timestamp_date = static_cast<ISC_DATE>(first.time_since_epoch().count() + kUnixEpoch);
    ts->timestamp_time -= ts->timestamp_time % 10;
    return ts;
}

// FDOM as the date-time operations define it (datetime.h): decode the
// record, take the date's parts, encode the first of the month with the
// same time of day, convert back.  The same bits as FDOM (test_fdom.cpp);
// what FDOM would cost if it were built on them.
ISC_TIMESTAMP* DateTimeFirstOfMonth(ISC_TIMESTAMP* ts) noexcept {
    if (ts->timestamp_date < tav::kDayOfYear1 || ts->timestamp_date > tav::kDayOfYear9999End)
        return ts;
    const tav::DateTimeValue value = tav::IscTimestampToDateTime(ts);
    std::uint16_t year, month, day;
    tav::DateToParts(value, year, month, day);
    tav::DateTimeValue first;
    if (tav::TryDateFromParts(year, month, 1, first))
        tav::DateTimeToIscTimestamp(ts, tav::WithTimeOfDay(first, value));
    return ts;
}

void FdomCase(benchmark::State& state, ISC_TIMESTAMP* (*fn)(ISC_TIMESTAMP*) noexcept) {
    ISC_TIMESTAMP ts = kStamp;
    ISC_TIMESTAMP* p = &ts;
    for (auto _ : state) {
        ts = kStamp;  // each call moves a mid-month stamp
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(fn(p));
        benchmark::ClobberMemory();
    }
}

// ---------------------------------------------------------------------------
// Limpa on text such as the function meets (formatted identity numbers,
// phone numbers, addresses with accented letters in UTF-8), cut to n bytes,
// against a plain byte loop and memcpy of the same bytes.

std::string SampleText(std::size_t n) {
    static const char* const samples[] = {
        "123.456.789-09", " (11) 98765-4321; ", "Rua S\xC3\xA3o Jo\xC3\xA3o, 1.234 - ap. 56",
        " CEP 01310-100 ", "12.345.678/0001-95",
        " Av. Paulista 1578 - Bela Vista, S\xC3\xA3o Paulo/SP; ",
        "Jos\xC3\xA9 da Concei\xC3\xA7\xC3\xA3o ", "ID#A1B2-C3D4-E5F6 "};
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s += samples[i % (sizeof samples / sizeof *samples)];
    s.resize(n);
    return s;
}

// Each case's function: the n bytes at in, NUL-terminated, filtered into
// out (room for n + 1); the C-string ones take their length themselves.
typedef std::size_t (*FilterFn)(const char* in, std::size_t n, char* out) noexcept;

// What a C++ programmer would write first.
std::size_t PlainLoop(const char* in, std::size_t, char* out) noexcept {
    char* const start = out;
    for (; *in; ++in) {
        const unsigned char c = static_cast<unsigned char>(*in);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            *out++ = *in;
    }
    *out = '\0';
    return static_cast<std::size_t>(out - start);
}

std::size_t LimpaEntry(const char* in, std::size_t, char* out) noexcept {
    return reinterpret_cast<std::uintptr_t>(Limpa(in, out));
}

void FilterCase(benchmark::State& state, FilterFn fn) {
    auto n = static_cast<std::size_t>(state.range(0));
    const std::string text = SampleText(n);
    std::vector<char> out(n + 1);
    const char* in = text.c_str();
    char* o = out.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(fn(in, n, o));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void MemcpyCase(benchmark::State& state) {
    auto n = static_cast<std::size_t>(state.range(0));
    const std::string text = SampleText(n);
    std::vector<char> out(n + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(n);
        std::memcpy(out.data(), text.c_str(), n + 1);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (n + 1)));
}

// ---------------------------------------------------------------------------
// StrBlob with a put-segment callback that does nothing, against strlen.

void IgnoreSegment(void*, const ISC_UCHAR*, ISC_USHORT) {}

void StrBlobCase(benchmark::State& state) {
    const std::string text = SampleText(static_cast<std::size_t>(state.range(0)));
    blobcallback blob{};
    int handle = 0;
    blob.blob_handle = &handle;
    blob.blob_put_segment = &IgnoreSegment;
    const char* in = text.c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        benchmark::DoNotOptimize(StrBlob(in, &blob));
        benchmark::ClobberMemory();
    }
}

void StrlenCase(benchmark::State& state) {
    const std::string text = SampleText(static_cast<std::size_t>(state.range(0)));
    const char* in = text.c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        benchmark::DoNotOptimize(std::strlen(in));
    }
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

benchmark::internal::Benchmark* Best(benchmark::internal::Benchmark* b) {
    return b->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", Min)->Unit(
        benchmark::kNanosecond);
}

void Register() {
    const double x = 1.0001;
    Best(benchmark::RegisterBenchmark("call/Power/integral", PowerCase, Desc(dtype_double, x),
                                      Desc(dtype_double, 3.0)));
    Best(benchmark::RegisterBenchmark("call/std::pow/integral", StdPowCase, x, 3.0));
    Best(benchmark::RegisterBenchmark("call/Power/fractional", PowerCase, Desc(dtype_double, x),
                                      Desc(dtype_double, 0.5)));
    Best(benchmark::RegisterBenchmark("call/std::pow/fractional", StdPowCase, x, 0.5));
    // NUMERIC(18,4) 1234.5678 arrives as the BIGINT 12345678 with scale -4.
    Best(benchmark::RegisterBenchmark("call/Power/numeric", PowerCase,
                                      Desc(dtype_int64, std::int64_t{12345678}, -4),
                                      Desc(dtype_double, 2.0)));
    Best(benchmark::RegisterBenchmark("call/std::pow/numeric", StdPowCase, 1234.5678, 2.0));

    Best(benchmark::RegisterBenchmark("call/FDOM", FdomCase, &FDOM));
    Best(benchmark::RegisterBenchmark("call/chrono", FdomCase, &ChronoFirstOfMonth));
    Best(benchmark::RegisterBenchmark("call/FDOM on the date-time operations", FdomCase,
                                      &DateTimeFirstOfMonth));

    // The entry point, the plain loop, then each kernel alone on the length
    // the entry point has taken.
    struct Filter {
        const char* name;
        FilterFn fn;
        bool available;
    };
    std::vector<Filter> filters = {{"call/Limpa", &LimpaEntry, true},
                                   {"call/byte loop", &PlainLoop, true},
                                   {"call/KeepAlnumBytes", &tav::KeepAlnumBytes, true}};
#if TAVUDF_KEEPALNUM_X86
    filters.push_back({"call/KeepAlnumSse2", &tav::KeepAlnumSse2, tav::CpuHasSse2()});
    filters.push_back({"call/KeepAlnumSsse3", &tav::KeepAlnumSsse3, tav::CpuHasSsse3()});
    filters.push_back({"call/KeepAlnumAvx2", &tav::KeepAlnumAvx2, tav::CpuHasAvx2()});
#endif
    for (const Filter& f : filters)
        if (f.available)
            Best(benchmark::RegisterBenchmark(f.name, FilterCase, f.fn))
                ->Arg(16)->Arg(256)->Arg(32768);
    Best(benchmark::RegisterBenchmark("call/memcpy", MemcpyCase))->Arg(16)->Arg(256)->Arg(32768);

    Best(benchmark::RegisterBenchmark("call/StrBlob", StrBlobCase))->Arg(16)->Arg(256);
    Best(benchmark::RegisterBenchmark("call/strlen", StrlenCase))->Arg(16)->Arg(256);
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
