// SPDX-License-Identifier: MIT
// The command interface on the simulated modem:
//  - the round trip of a signal-strength request to its callback record, each
//    run interleaved with a run of a bare floor, three hand-offs between threads
//    by mutex and condition variable (caller -> A -> B -> C -> caller), the
//    same number of thread changes the request makes (caller writes, read
//    thread, received-message thread, dispatcher, back to the caller); reports
//    both medians, their ratio, allocations (all, those of the simulated
//    modem's answer among them, and the library's: the rest) and context
//    switches per round trip;
//  - the time the start request takes to return its transaction id, the
//    dispatcher idle (the modem answers once the measured part is over);
//  - a burst of indications while the client's callback is held: the heap that
//    each queued indication takes at the peak, and how many of them were lost.
// Medians and 99th percentiles are in microseconds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "library/ZelvDll.h"
#include "platform/sim/modem/qmimodem.h"
#include "platform/sim/world.h"

// ---- Heap accounting: every allocation of the process, the library's too.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<uint64_t> g_allocations{0};
// Those made while the simulated modem answers a request on the writing thread.
std::atomic<uint64_t> g_modemAllocations{0};
thread_local bool t_inModem = false;
std::atomic<int64_t> g_liveBytes{0};
std::atomic<int64_t> g_peakBytes{0};

void* Counted(void* p) {
    if (p != nullptr) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        if (t_inModem) g_modemAllocations.fetch_add(1, std::memory_order_relaxed);
        const int64_t live =
            g_liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
            static_cast<int64_t>(malloc_usable_size(p));
        int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
        while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
        }
    }
    return p;
}

void Uncounted(void* p) {
    if (p != nullptr) g_liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t n) { return Counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return Counted(__libc_calloc(n, size)); }
void* realloc(void* p, size_t n) {
    Uncounted(p);
    return Counted(__libc_realloc(p, n));
}
void* aligned_alloc(size_t alignment, size_t n) { return Counted(__libc_memalign(alignment, n)); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = Counted(__libc_memalign(alignment, n));
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    Uncounted(p);
    __libc_free(p);
}
}

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

long ContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Counts the records of each message code the callback has seen; holds the
// callback of an indication while told to.
struct Records {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t counts[32] = {};
    bool connected = false;
    uint32_t handle = 0;  // of the last start response
    bool holdIndications = false;
    bool holding = false;  // a callback waits for holdIndications to clear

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
        std::unique_lock g(g_records.lock);
        if (event->category == CATEGORY_MESSAGE && event->eventCode < 32) ++g_records.counts[event->eventCode];
        if (event->category == CATEGORY_DEVICE && event->eventCode == DT_CONNECT) g_records.connected = true;
        if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_START_CONNECTION_RSP) {
            g_records.handle = event->u.StartConnectionRsp.PktDataHandle;
        }
        if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_EVENT_REPORT_IND &&
            g_records.holdIndications) {
            g_records.holding = true;
            g_records.changed.notify_all();
            g_records.changed.wait(g, [] { return !g_records.holdIndications; });
            g_records.holding = false;
        }
    }
    g_records.changed.notify_all();
}

std::shared_ptr<platform::sim::QmiModem> g_modem;

// The simulated modem, with the allocations of its answers told apart: they
// belong to the stand-in for the device, not to the library.
class CountedModem : public platform::sim::ModemBehaviour {
public:
    explicit CountedModem(std::shared_ptr<platform::sim::QmiModem> modem) : m_modem(std::move(modem)) {}
    bool Attached(platform::sim::ModemPort& port) override { return m_modem->Attached(port); }
    void Detached() override { m_modem->Detached(); }
    void OnRequest(uint8_t serviceType, const platform::sim::Sdu& sdu) override {
        t_inModem = true;
        m_modem->OnRequest(serviceType, sdu);
        t_inModem = false;
    }

private:
    std::shared_ptr<platform::sim::QmiModem> m_modem;
};

// A connected simulated modem, set up once for the whole program.
void EnsureConnected() {
    static const bool done = [] {
        auto& world = platform::sim::World::Instance();
        world.Reset();
        auto adapters = platform::sim::World::DefaultAdapters();
        g_modem = std::make_shared<platform::sim::QmiModem>();
        adapters[0].modem = std::make_shared<CountedModem>(g_modem);
        world.Add(adapters[0]);
        CmdApi_Register(&OnEvent);
        CmdApi_EstablishDevice(adapters[0].friendlyName.c_str());
        {
            std::unique_lock g(g_records.lock);
            g_records.changed.wait_for(g, std::chrono::seconds(10), [] { return g_records.connected; });
            if (!g_records.connected) return false;
        }
        // Opens the NAS service, whose indications the burst sends.
        CmdApi_GetSignalStrengthReq();
        g_records.Wait(MT_GET_SIGNAL_STRENGTH_RSP, 1);
        return true;
    }();
    if (!done) {
        std::fprintf(stderr, "the simulated modem could not be connected\n");
        std::abort();
    }
}

double Percentile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<size_t>(q * double(samples.size() - 1))];
}

void ReportPercentiles(benchmark::State& state, const std::vector<double>& microseconds) {
    state.counters["median_us"] = Percentile(microseconds, 0.5);
    state.counters["p99_us"] = Percentile(microseconds, 0.99);
}

// Three threads that pass a token on: the caller hands it to A, A to B, B to C,
// C back to the caller. Each hand-off is a flag under a mutex and a condition
// variable notified after the mutex is left.
class HandOffFloor {
public:
    HandOffFloor() {
        for (int i = 0; i < 3; ++i) {
            m_threads.emplace_back([this, i] {
                for (;;) {
                    if (!Take(m_stages[i])) return;
                    Give(m_stages[i + 1]);
                }
            });
        }
    }
    ~HandOffFloor() {
        for (Stage& s : m_stages) {
            {
                std::lock_guard g(s.mutex);
                s.stop = true;
            }
            s.wake.notify_one();
        }
        for (auto& t : m_threads) t.join();
    }
    HandOffFloor(const HandOffFloor&) = delete;
    HandOffFloor& operator=(const HandOffFloor&) = delete;

    void RoundTrip() {
        Give(m_stages[0]);
        Take(m_stages[3]);
    }

private:
    struct Stage {
        std::mutex mutex;
        std::condition_variable wake;
        bool token = false;
        bool stop = false;
    };
    static void Give(Stage& s) {
        {
            std::lock_guard g(s.mutex);
            s.token = true;
        }
        s.wake.notify_one();
    }
    static bool Take(Stage& s) {
        std::unique_lock g(s.mutex);
        s.wake.wait(g, [&] { return s.token || s.stop; });
        if (!s.token) return false;
        s.token = false;
        return true;
    }

    Stage m_stages[4];
    std::vector<std::thread> m_threads;
};

void BM_SignalStrengthRoundTrip(benchmark::State& state) {
    EnsureConnected();
    HandOffFloor floor;
    std::vector<double> samples;
    std::vector<double> floorSamples;
    uint64_t allocations = 0;
    uint64_t modemAllocations = 0;
    long switches = 0;
    long floorSwitches = 0;
    uint64_t seen = g_records.Count(MT_GET_SIGNAL_STRENGTH_RSP);
    for (auto _ : state) {
        const long floorSwitchesBefore = ContextSwitches();
        const auto floorStart = Clock::now();
        floor.RoundTrip();
        floorSamples.push_back(Microseconds(Clock::now() - floorStart));
        floorSwitches += ContextSwitches() - floorSwitchesBefore;

        const long switchesBefore = ContextSwitches();
        const uint64_t allocationsBefore = g_allocations.load();
        const uint64_t modemAllocationsBefore = g_modemAllocations.load();
        const auto start = Clock::now();
        CmdApi_GetSignalStrengthReq();
        g_records.Wait(MT_GET_SIGNAL_STRENGTH_RSP, ++seen);
        samples.push_back(Microseconds(Clock::now() - start));
        allocations += g_allocations.load() - allocationsBefore;
        modemAllocations += g_modemAllocations.load() - modemAllocationsBefore;
        switches += ContextSwitches() - switchesBefore;
    }
    ReportPercentiles(state, samples);
    const double floorMedian = Percentile(floorSamples, 0.5);
    state.counters["floor_median_us"] = floorMedian;
    state.counters["ratio_to_floor"] = floorMedian > 0 ? Percentile(samples, 0.5) / floorMedian : 0;
    const double runs = static_cast<double>(std::max<size_t>(samples.size(), 1));
    state.counters["allocs_per_trip"] = static_cast<double>(allocations) / runs;
    state.counters["modem_allocs_per_trip"] = static_cast<double>(modemAllocations) / runs;
    // The library's own: all of them less the simulated modem's answer.
    state.counters["library_allocs_per_trip"] = static_cast<double>(allocations - modemAllocations) / runs;
    state.counters["ctx_switches_per_trip"] = static_cast<double>(switches) / runs;
    state.counters["floor_ctx_switches"] = static_cast<double>(floorSwitches) / runs;
}
BENCHMARK(BM_SignalStrengthRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The dispatcher is idle when the start request goes out: the simulated modem
// holds its answer until the measured part is over (a modem answers a start
// only once the network has set the call up, long after the request's notice
// has passed), so that the answer's notices do not overtake the request's.
void BM_StartConnectionReturn(benchmark::State& state) {
    EnsureConnected();
    g_modem->SetStartDelay(0xFFFFFFFF);  // held until released
    std::vector<double> samples;
    uint64_t started = g_records.Count(MT_START_CONNECTION_RSP);
    uint64_t stopped = g_records.Count(MT_STOP_CONNECTION_RSP);
    for (auto _ : state) {
        const auto start = Clock::now();
        const int32_t id =
            CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, "internet", nullptr, 0, nullptr, nullptr);
        samples.push_back(Microseconds(Clock::now() - start));
        benchmark::DoNotOptimize(id);
        // Ends the call again, outside the measured part.
        state.PauseTiming();
        g_modem->ReleasePendingStarts();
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
    g_modem->SetStartDelay(0);
    ReportPercentiles(state, samples);
}
BENCHMARK(BM_StartConnectionReturn)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The modem sends a burst of signal indications while the client's callback is
// held on the first: everything else queues inside the library (and, until it
// is read, in the simulated driver). The heap's peak above the level before the
// burst, per indication; then the callback lets go and every indication must
// arrive.
void BM_IndicationBurstMemory(benchmark::State& state) {
    EnsureConnected();
    const auto burst = static_cast<uint64_t>(state.range(0));
    double bytesPerIndication = 0;
    uint64_t lost = 0;
    for (auto _ : state) {
        uint64_t seen = g_records.Count(MT_EVENT_REPORT_IND);
        {
            std::lock_guard g(g_records.lock);
            g_records.holdIndications = true;
        }
        g_modem->SendSignalIndication();
        {
            std::unique_lock g(g_records.lock);
            if (!g_records.changed.wait_for(g, std::chrono::seconds(10), [] { return g_records.holding; })) {
                std::fprintf(stderr, "the first indication did not reach the callback\n");
                std::abort();
            }
        }
        ++seen;
        const int64_t before = g_liveBytes.load();
        g_peakBytes.store(before);
        for (uint64_t i = 0; i < burst; ++i) g_modem->SendSignalIndication();
        // Until the library has read and queued what it can: the heap stops changing.
        int64_t last = -1;
        for (int still = 0; still < 5;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int64_t now = g_liveBytes.load();
            still = now == last ? still + 1 : 0;
            last = now;
        }
        bytesPerIndication = static_cast<double>(g_peakBytes.load() - before) / static_cast<double>(burst);
        {
            std::lock_guard g(g_records.lock);
            g_records.holdIndications = false;
        }
        g_records.changed.notify_all();
        std::unique_lock g(g_records.lock);
        g_records.changed.wait_for(g, std::chrono::seconds(60),
                                   [&] { return g_records.counts[MT_EVENT_REPORT_IND] >= seen + burst; });
        lost = seen + burst - std::min(seen + burst, g_records.counts[MT_EVENT_REPORT_IND]);
    }
    state.counters["bytes_per_indication"] = bytesPerIndication;
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_IndicationBurstMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
