// The command interface on the simulated modem: the round trip of a signal
// strength request to its callback record, and the time the start request
// takes to return its transaction id. Each reports the median and the 99th
// percentile of its runs (in microseconds) next to the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "library/ZelvDll.h"
#include "platform/sim/modem/qmimodem.h"
#include "platform/sim/world.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the records of each message code the callback has seen.
struct Records {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t counts[32] = {};
    bool connected = false;
    uint32_t handle = 0;  // of the last start response

    void Wait(uint32_t code, uint64_t count) {
        std::unique_lock g(lock);
        if (!changed.wait_for(g, std::chrono::seconds(10), [&] { return counts[code] >= count; })) {
            std::fprintf(stderr, "no record %u from the library\n", code);
            std::abort();
        }
    }
    uint64_t Count(uint32_t code) {
        std::lock_guard g(lock);
        return counts[code];
    }
};

Records g_records;

void OnEvent(const CmdApiEvent* event) {
    {
        std::lock_guard g(g_records.lock);
        if (event->category == CATEGORY_MESSAGE && event->eventCode < 32) ++g_records.counts[event->eventCode];
        if (event->category == CATEGORY_DEVICE && event->eventCode == DT_CONNECT) g_records.connected = true;
        if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_START_CONNECTION_RSP) {
            g_records.handle = event->u.StartConnectionRsp.PktDataHandle;
        }
    }
    g_records.changed.notify_all();
}

// A connected simulated modem, set up once for the whole program.
void EnsureConnected() {
    static const bool done = [] {
        auto& world = platform::sim::World::Instance();
        world.Reset();
        auto adapters = platform::sim::World::DefaultAdapters();
        world.Add(adapters[0]);
        CmdApi_Register(&OnEvent);
        CmdApi_EstablishDevice(adapters[0].friendlyName.c_str());
        std::unique_lock g(g_records.lock);
        g_records.changed.wait_for(g, std::chrono::seconds(10), [] { return g_records.connected; });
        return g_records.connected;
    }();
    if (!done) {
        std::fprintf(stderr, "the simulated modem could not be connected\n");
        std::abort();
    }
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& microseconds) {
    if (microseconds.empty()) return;
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double q) { return microseconds[static_cast<size_t>(q * double(microseconds.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
}

void BM_SignalStrengthRoundTrip(benchmark::State& state) {
    EnsureConnected();
    std::vector<double> samples;
    uint64_t seen = g_records.Count(MT_GET_SIGNAL_STRENGTH_RSP);
    for (auto _ : state) {
        const auto start = Clock::now();
        CmdApi_GetSignalStrengthReq();
        g_records.Wait(MT_GET_SIGNAL_STRENGTH_RSP, ++seen);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_SignalStrengthRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_StartConnectionReturn(benchmark::State& state) {
    EnsureConnected();
    std::vector<double> samples;
    uint64_t started = g_records.Count(MT_START_CONNECTION_RSP);
    uint64_t stopped = g_records.Count(MT_STOP_CONNECTION_RSP);
    for (auto _ : state) {
        const auto start = Clock::now();
        const int32_t id =
            CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, "internet", nullptr, 0, nullptr, nullptr);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        benchmark::DoNotOptimize(id);
        // Ends the call again, outside the measured part.
        state.PauseTiming();
        g_records.Wait(MT_START_CONNECTION_RSP, ++started);
        uint32_t handle;
        {
            std::lock_guard g(g_records.lock);
            handle = g_records.handle;
        }
        CmdApi_StopConnectionReq(handle);
        g_records.Wait(MT_STOP_CONNECTION_RSP, ++stopped);
        state.ResumeTiming();
    }
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_StartConnectionReturn)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
