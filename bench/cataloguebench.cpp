// SPDX-License-Identifier: MIT
// Time and heap allocations per message: a start request with all thirteen
// attributes built and packed from its text form, and a serving-system response
// with two radio interfaces and a PLMN received as the library receives it
// (queued, taken out as a buffer, unpacked) and read field by field, both
// through the factory. Allocations are counted by this program's
// own global operator new, per thread: a benchmark counts those of the thread
// that runs it, and the count adds no locked instruction to each allocation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/messagemanager.h"
#include "core/mutexlock.h"
#include "core/parsingandlogic/messagefactory.h"
#include "core/parsingandlogic/nasgetservingsystemmsg.h"

namespace {

thread_local uint64_t g_allocations = 0;

// Reports the allocations per message made while the benchmark ran.
class AllocationCounter {
public:
    explicit AllocationCounter(benchmark::State& state) : m_state(state), m_start(g_allocations) {}
    ~AllocationCounter() {
        m_state.counters["allocs_per_msg"] =
            benchmark::Counter(static_cast<double>(g_allocations - m_start), benchmark::Counter::kAvgIterations);
        m_state.SetItemsProcessed(m_state.iterations());
    }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

private:
    benchmark::State& m_state;
    uint64_t m_start;
};

const char* const START_TEXT =
    "QMI_WDS_START_NETWORK_INTERFACE_REQ\n{\n"
    "TechPref 1\nProfileId3gpp 2\nProfileId3gpp2 3\nPrimaryDnsPref 10.0.0.1\nSecondaryDnsPref 10.0.0.2\n"
    "PrimaryNbnsPref 10.0.0.3\nSecondaryNbnsPref 10.0.0.4\nApnName internet\nIpv4AddrPref 10.1.2.3\n"
    "AuthPref 2\nUsername user\nPassword secret\nIpFamilyPref 4\n}\n";

void BM_BuildAndPackStartRequest(benchmark::State& state) {
    MessageFactory& factory = MessageFactory::Instance();
    const std::string text = START_TEXT;
    {
        TRCPointer<Message> warmUp(factory.CreateMessageFromString(text));
        if (!warmUp) state.SkipWithError("the start request did not build");
    }
    AllocationCounter counter(state);
    for (auto _ : state) {
        TRCPointer<Message> message(factory.CreateMessageFromString(text));
        benchmark::DoNotOptimize(message.Get());
    }
}
BENCHMARK(BM_BuildAndPackStartRequest);

// Result, serving system with radio interfaces 4 and 5, PLMN 310/10 "ab".
const std::vector<uint8_t> SERVING_SYSTEM_RSP = {
    0x02, 0x24, 0x01, 0x24, 0x00, 0x1A, 0x00,                    // header: response, id 0x0024, 26 bytes
    0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,                    // result
    0x01, 0x07, 0x00, 0x01, 0x01, 0x01, 0x01, 0x02, 0x04, 0x05,  // serving system
    0x12, 0x07, 0x00, 0x36, 0x01, 0x0A, 0x00, 0x02, 0x61, 0x62,  // current PLMN
};

// Every field a reader of the response can reach, folded into one value.
uint64_t ReadEveryField(const NASGetServingSystemRsp& r) {
    uint64_t sum =
        r.ResultCodeTlv.type + r.ResultCodeTlv.length + r.ResultCodeTlv.ResultCode + r.ResultCodeTlv.ErrorCode;
    const auto& s = r.ServingSystemTlv;
    sum += s.type + s.length + s.RegistrationState + s.CsAttachState + s.PsAttachState + s.RegisteredNetwork +
           s.NumRadioIfs;
    for (uint8_t radioIf : s.RadioIfs) sum += radioIf;
    sum += r.RoamingIndicatorTlv.type + r.RoamingIndicatorTlv.RoamingIndicator;
    sum +=
        r.DataServiceCapTlv.type + r.DataServiceCapTlv.NumDataServiceCaps + r.DataServiceCapTlv.DataServiceCaps.size();
    const auto& p = r.CurrentPlmnTlv;
    sum += p.type + p.length + p.MobileCountryCode + p.MobileNetworkCode + p.NetworkDescLength;
    for (char c : p.NetworkDesc) sum += static_cast<unsigned char>(c);
    return sum + r.GetTransactionId() + r.GetLength();
}

// The received path, as a service's read thread and the received-message
// thread take it: the SDU is queued (its bytes copied into the receive queue),
// taken out as a buffer of its own and unpacked through the factory, which
// hands the buffer on to the message. Everything each message costs is timed
// and counted, the buffer made from the SDU included.
void BM_ReceiveServingSystemResponse(benchmark::State& state) {
    MessageFactory& factory = MessageFactory::Instance();
    MessageManager::ReceiveQueue queue{platform::Mutex::Create(false), {}, {}};
    auto receive = [&] {
        {
            MutexLock lock(queue.mutex);
            if (!lock.Owned()) return TRCPointer<Message>();
            queue.Push(QMI_SERVICE_NAS, SERVING_SYSTEM_RSP.data(), static_cast<uint32_t>(SERVING_SYSTEM_RSP.size()));
        }
        MsgBuf buffer;
        {
            MutexLock lock(queue.mutex);
            if (!lock.Owned()) return TRCPointer<Message>();
            queue.Take(buffer);
        }
        return TRCPointer<Message>(factory.CreateMessageFromMsgBuf(buffer));
    };
    {
        TRCPointer<Message> warmUp = receive();
        if (!warmUp || ReadEveryField(dynamic_cast<NASGetServingSystemRsp&>(*warmUp)) == 0)
            state.SkipWithError("the serving-system response did not unpack");
    }
    AllocationCounter counter(state);
    for (auto _ : state) {
        TRCPointer<Message> message = receive();
        benchmark::DoNotOptimize(ReadEveryField(static_cast<NASGetServingSystemRsp&>(*message)));
    }
}
BENCHMARK(BM_ReceiveServingSystemResponse);

}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

BENCHMARK_MAIN();
