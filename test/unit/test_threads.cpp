// Many threads calling the entry points at once get what a lone call gets.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "desc_fixture.h"
#include "myfuncs.h"
#include "tavUDF.h"

namespace {

struct Inputs {
    double base;
    std::int32_t exponent;
    ISC_TIMESTAMP ts;
    std::string text;
};

struct Outputs {
    double power;
    ISC_TIMESTAMP fdom;
    std::string limpa;
    std::string blob;
    bool operator==(const Outputs& o) const {
        return std::memcmp(&power, &o.power, sizeof power) == 0 &&
               fdom.timestamp_date == o.fdom.timestamp_date &&
               fdom.timestamp_time == o.fdom.timestamp_time && limpa == o.limpa && blob == o.blob;
    }
};

void Append(void* handle, const ISC_UCHAR* buffer, ISC_USHORT length) {
    static_cast<std::string*>(handle)->append(reinterpret_cast<const char*>(buffer), length);
}

Outputs RunAll(const Inputs& in) {
    Outputs out;
    TestDesc base = Double(in.base), exponent = Long(in.exponent), result(dtype_double);
    Power(&base.desc, &exponent.desc, &result.desc);
    out.power = result.Get<double>();
    out.fdom = in.ts;
    FDOM(&out.fdom);
    std::vector<char> buf(in.text.size() + 1);
    out.limpa = Limpa(in.text.c_str(), buf.data());
    blobcallback blob{};
    blob.blob_handle = &out.blob;
    blob.blob_put_segment = &Append;
    StrBlob(in.text.c_str(), &blob);
    return out;
}

TEST(Threads, ConcurrentCallsMatchLoneCalls) {
    std::vector<Inputs> inputs;
    for (int i = 0; i < 512; ++i)
        inputs.push_back({1.0 + i / 97.0, i % 41 - 20,
                          ISC_TIMESTAMP{-678575 + i * 7001, static_cast<ISC_TIME>(i * 1687421u)},
                          "R$ " + std::to_string(i * 12345) + ",67 S\xC3\xA3o-" + std::to_string(i)});
    std::vector<Outputs> lone;
    for (const auto& in : inputs) lone.push_back(RunAll(in));

    // Every thread makes its rounds while all the others are calling too: all
    // start together, and none stops before every thread has made its
    // rounds, so the calls overlap whatever the scheduler does.  Threads
    // t, t+3, t+6 share their inputs.
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::atomic<int> mismatches{0}, started{0}, finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++started;
            while (started.load() < kThreads) std::this_thread::yield();
            for (int round = 0; round < kRounds || finished.load() < kThreads; ++round) {
                for (std::size_t i = t; i < inputs.size(); i += 3)
                    if (!(RunAll(inputs[i]) == lone[i])) ++mismatches;
                if (round + 1 == kRounds) ++finished;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
