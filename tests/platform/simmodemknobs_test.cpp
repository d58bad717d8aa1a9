// SPDX-License-Identifier: MIT
// The simulated modem's knobs: forced errors, delays, dropped and spoiled
// answers, unknown TLVs, indications on demand, and its threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/modem/qmimodem.h"
#include "tests/platform/fakemodemport.h"

namespace {

using namespace platform::sim;
using simtest::Bytes;
using simtest::Delivered;
using simtest::FakeModemPort;

// Service type numbers the modem is addressed with; each Delivered SDU carries the same number
// back, so a test can tell which service an answer or indication went to.
constexpr uint8_t WDS = 1;
constexpr uint8_t DMS = 2;
constexpr uint8_t NAS = 3;
// The signal request, sent again after most knobs to show that its answer is back to
// SIGNAL_RESPONSE.
constexpr const char* SIGNAL_REQUEST = "00 05 00 20 00 00 00";
// Bytes 5 and 6 hold the little-endian count of bytes after the 7-byte header: 0C 00 is 12, a
// 3-byte TLV header with a 4-byte value followed by a 3-byte TLV header with a 2-byte value.
constexpr const char* SIGNAL_RESPONSE = "02 05 00 20 00 0C 00 02 04 00 00 00 00 00 01 02 00 BA 05";

// Each test gets a modem attached to a FakeModemPort for the whole test, so every SDU the modem
// sends collects in port until Take.
class SimModemKnobs : public ::testing::Test {
protected:
    // Attached in the constructor and Detached in the destructor's body, while both members are
    // still alive.
    SimModemKnobs() { modem.Attached(port); }
    ~SimModemKnobs() override { modem.Detached(); }

    // Synchronous answers are in the port by the time OnRequest returns; Take also empties the
    // port, so each call returns only what this request caused. Delayed answers are not in it yet,
    // which is why those tests use WaitFor.
    std::vector<Delivered> Send(uint8_t service, const std::string& request) {
        modem.OnRequest(service, Bytes(request));
        return port.Take();
    }
    // The list Send returns when a request causes exactly one SDU.
    static std::vector<Delivered> One(uint8_t service, const std::string& sdu) { return {{service, Bytes(sdu)}}; }

    // Declared before modem, so the port is built first and destroyed last.
    FakeModemPort port;
    QmiModem modem;  // defaults: PIN1 1234, signal -70 dBm on radio interface 5, handles from 0x1001
};

// ForceErrorNext turns only the next answer into an error answer: its 4-byte TLV holds 01 00 and
// the code 0x1234 as 34 12, the signal TLV is left out and the header length falls from 12 to 7.
// The second request gets the normal answer.
TEST_F(SimModemKnobs, ForcedErrorForTheNextAnswerOnly) {
    modem.ForceErrorNext(0x1234);
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST), One(NAS, "02 05 00 20 00 07 00 02 04 00 01 00 34 12"));
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST), One(NAS, SIGNAL_RESPONSE));
}

// ForceError is tied to one service and message: the right and the wrong PIN both get error 37, 25
// 00 in the answer, and neither reaches the PIN logic, since a wrong PIN would leave 2 tries
// rather than 3. A NAS request meanwhile is answered normally.
TEST_F(SimModemKnobs, ForcedErrorForOneMessageLeavesStateAlone) {
    modem.ForceError(DMS, 0x0028, 37);
    EXPECT_EQ(Send(DMS, "00 01 00 28 00 09 00 01 06 00 01 04 '1234'"),
              One(DMS, "02 01 00 28 00 07 00 02 04 00 01 00 25 00"));
    EXPECT_EQ(Send(DMS, "00 02 00 28 00 09 00 01 06 00 01 04 '0000'"),
              One(DMS, "02 02 00 28 00 07 00 02 04 00 01 00 25 00"));
    EXPECT_EQ(modem.GetPinStatus(1), (PinStatus{PinState::EnabledNotVerified, 3, 10}));
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST), One(NAS, SIGNAL_RESPONSE));
    // Once cleared, the same right PIN succeeds; the answer ends in 03 0A, the 3 and 10 tries of
    // the status above.
    modem.ClearForcedErrors();
    EXPECT_EQ(Send(DMS, "00 03 00 28 00 09 00 01 06 00 01 04 '1234'"),
              One(DMS, "02 03 00 28 00 0C 00 02 04 00 00 00 00 00 10 02 00 03 0A"));
}

// DropNextAnswers(1) swallows only the answer: the start still takes effect, the WDS message that
// SendPacketServiceStatus also sends is the only SDU delivered, and the next request is answered
// again.
TEST_F(SimModemKnobs, DroppedAnswerStillStartsTheCall) {
    modem.DropNextAnswers(1);
    EXPECT_EQ(Send(WDS, "00 01 00 20 00 00 00"), One(WDS, "04 00 00 22 00 05 00 01 02 00 02 00"));
    EXPECT_TRUE(modem.IsConnected());
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST), One(NAS, SIGNAL_RESPONSE));
}

// name becomes the test's name through the instantiation's lambda, how goes to MalformNext, and
// sent is what must arrive instead of SIGNAL_RESPONSE.
struct Spoiling {
    const char* name;
    Malformation how;
    const char* sent;
};

// Each case reuses the fixture's modem and port.
class SimModemSpoils : public SimModemKnobs, public ::testing::WithParamInterface<Spoiling> {};

TEST_P(SimModemSpoils, SpoilsTheNextSduOnly) {
    modem.MalformNext(GetParam().how);
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST), One(NAS, GetParam().sent));
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST), One(NAS, SIGNAL_RESPONSE));
}

// Against SIGNAL_RESPONSE: TruncatedHeader keeps 4 of the 7 header bytes; TlvPastEnd raises the
// first TLV's length from 04 to 14, 20 bytes where only 9 follow; TruncatedTlv drops the last
// byte, so the header still counts 12 while 11 follow and the last TLV's 2-byte value has one.
INSTANTIATE_TEST_SUITE_P(Answers, SimModemSpoils,
                         ::testing::Values(Spoiling{"TruncatedHeader", Malformation::TruncatedHeader, "02 05 00 20"},
                                           Spoiling{"TlvPastEnd", Malformation::TlvPastEnd,
                                                    "02 05 00 20 00 0C 00 02 14 00 00 00 00 00 01 02 00 BA 05"},
                                           Spoiling{"TruncatedTlv", Malformation::TruncatedTlv,
                                                    "02 05 00 20 00 0C 00 02 04 00 00 00 00 00 01 02 00"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Oversized pads the answer to OVERSIZED_SDU_BYTES with one extra TLV placed after the answer's
// own.
TEST_F(SimModemKnobs, OversizedAnswerKeepsItsTlvsAndGrowsByAnUnknownOne) {
    modem.MalformNext(Malformation::Oversized);
    const std::vector<Delivered> sent = Send(NAS, SIGNAL_REQUEST);
    ASSERT_EQ(sent.size(), 1u);
    const Sdu& sdu = sent[0].sdu;
    ASSERT_EQ(sdu.size(), OVERSIZED_SDU_BYTES);
    // The header's length counts every byte after it; the answer's own TLVs
    // come first, then the unknown one filling the rest.
    Sdu answer = Bytes(SIGNAL_RESPONSE);
    // The header takes 7 bytes and its length field counts the rest.
    const size_t tlvLength = OVERSIZED_SDU_BYTES - 7;
    // Little-endian: low byte at offset 5, high byte at 6.
    answer[5] = static_cast<uint8_t>(tlvLength);
    answer[6] = static_cast<uint8_t>(tlvLength >> 8);
    // The answer's 19 bytes, 7 of header and 12 of TLVs, must come first unchanged apart from the
    // rewritten length.
    const auto tail = sdu.begin() + static_cast<std::ptrdiff_t>(answer.size());
    EXPECT_EQ(Sdu(sdu.begin(), tail), answer);
    // The extra TLV's value is whatever remains after those 19 bytes and its own 3-byte header:
    // OVERSIZED_SDU_BYTES minus 22.
    const size_t fill = OVERSIZED_SDU_BYTES - answer.size() - 3;
    EXPECT_EQ(Sdu(tail, tail + 3),
              (Sdu{QmiModem::UNKNOWN_TLV_TYPE, static_cast<uint8_t>(fill), static_cast<uint8_t>(fill >> 8)}));
    // The next answer is not padded.
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST), One(NAS, SIGNAL_RESPONSE));
}

// Two MalformNext calls queue two spoilings, used one per SDU in order: SendRaw uses none, the
// packet-service indication takes the first (its TLV length 02 becomes 12), and the answer to the
// WDS request takes the second, whose first TLV length reads 14.
TEST_F(SimModemKnobs, SpoilsIndicationsAndEmptySdusToo) {
    modem.MalformNext(Malformation::TlvPastEnd);
    modem.MalformNext(Malformation::TlvPastEnd);
    modem.SendRaw(NAS, Bytes("04 00 00 24 00 00 00"));  // raw SDUs go out untouched
    modem.SendPacketServiceStatus();
    EXPECT_EQ(port.Take(), (std::vector<Delivered>{{NAS, Bytes("04 00 00 24 00 00 00")},
                                                   {WDS, Bytes("04 00 00 22 00 05 00 01 12 00 01 00")}}));
    EXPECT_EQ(Send(WDS, "00 07 00 21 00 07 00 01 04 00 2A 00 00 00"),
              One(WDS, "02 07 00 21 00 07 00 02 14 00 01 00 0F 00"));
}

// SetUnknownTlvs puts a 6-byte TLV (type 7E, length 3) in front of answers and indications alike:
// the answer's length goes from 12 to 18 (0C to 12), the signal indication's from 5 to 11 (05 to
// 0B). Turned off, answers are plain again.
TEST_F(SimModemKnobs, UnknownTlvGoesInFrontOfEverySdu) {
    modem.SetUnknownTlvs(true);
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST),
              One(NAS, "02 05 00 20 00 12 00 7E 03 00 01 02 03 02 04 00 00 00 00 00 01 02 00 BA 05"));
    modem.SendSignalIndication();
    EXPECT_EQ(port.Take(), One(NAS, "04 00 00 02 00 0B 00 7E 03 00 01 02 03 10 02 00 BA 05"));
    modem.SetUnknownTlvs(false);
    EXPECT_EQ(Send(NAS, SIGNAL_REQUEST), One(NAS, SIGNAL_RESPONSE));
}

// Each indication goes out on its own service in the order asked for and waits in the port until
// Take.
TEST_F(SimModemKnobs, IndicationsOnDemand) {
    modem.SendSignalIndication();
    modem.SendServingSystemIndication();
    modem.SendPacketServiceStatus();
    EXPECT_EQ(port.Take(),
              (std::vector<Delivered>{
                  {NAS, Bytes("04 00 00 02 00 05 00 10 02 00 BA 05")},
                  {NAS, Bytes("04 00 00 24 00 1D 00 01 06 00 01 01 01 02 01 05 10 01 00 01 12 0D 00 01 00 01 00 08 "
                              "'Zelv Sim'")},
                  {WDS, Bytes("04 00 00 22 00 05 00 01 02 00 01 00")},
              }));
}

// The delay in force when a request arrives is the one it gets: the WDS request made at 300 ms is
// answered after the NAS request made at zero, and the start's packet-service SDU still follows
// its own answer. Delayed SDUs arrive later, hence the wait for all three.
TEST_F(SimModemKnobs, DelayedAnswersKeepTheirOrderBehindLaterQuickOnes) {
    modem.SetAnswerDelay(300);
    modem.OnRequest(WDS, Bytes("00 01 00 20 00 00 00"));
    modem.SetAnswerDelay(0);
    modem.OnRequest(NAS, Bytes(SIGNAL_REQUEST));
    ASSERT_TRUE(port.WaitFor(3));
    EXPECT_EQ(port.Take(), (std::vector<Delivered>{
                               {NAS, Bytes(SIGNAL_RESPONSE)},
                               {WDS, Bytes("02 01 00 20 00 0E 00 02 04 00 00 00 00 00 01 04 00 01 10 00 00")},
                               {WDS, Bytes("04 00 00 22 00 05 00 01 02 00 02 00")},
                           }));
}

// With a start delay the call first counts as pending; once both SDUs have arrived no start is
// pending and the call is connected, with no further request sent.
TEST_F(SimModemKnobs, TimedStartCompletesOnItsOwn) {
    modem.SetStartDelay(20);
    modem.OnRequest(WDS, Bytes("00 01 00 20 00 00 00"));
    ASSERT_TRUE(port.WaitFor(2));
    EXPECT_EQ(port.Take().front().sdu, Bytes("02 01 00 20 00 0E 00 02 04 00 00 00 00 00 01 04 00 01 10 00 00"));
    EXPECT_EQ(modem.PendingStarts(), 0u);
    EXPECT_TRUE(modem.IsConnected());
}

// Answers wait 20 ms and the start waits 0xFFFFFFFF ms, so both are still scheduled when Detached
// runs; Detached empties the pending starts, and after three times the answer delay nothing has
// reached the port.
TEST_F(SimModemKnobs, DetachDropsWhatIsStillScheduled) {
    modem.SetAnswerDelay(20);
    modem.SetStartDelay(0xFFFFFFFF);
    modem.OnRequest(WDS, Bytes("00 01 00 20 00 00 00"));
    modem.OnRequest(NAS, Bytes(SIGNAL_REQUEST));
    modem.Detached();
    EXPECT_EQ(modem.PendingStarts(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(port.Count(), 0u);
    // Attached again so the fixture's destructor detaches an attached modem.
    modem.Attached(port);
}

// A port whose every delivery takes a moment, so that Detached() meets
// deliveries in progress.
class SlowPort : public FakeModemPort {
public:
    void Deliver(uint8_t serviceType, Sdu sdu) override {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        FakeModemPort::Deliver(serviceType, std::move(sdu));
    }
};

// Twenty cycles, each with a new SlowPort; one cycle in three sets a 1 ms answer delay so
// scheduled answers are in flight too. Three threads send requests and one turns knobs and sends
// indications while the main thread detaches.
TEST(SimModemThreads, RequestsKnobsAndUnplugFromManyThreads) {
    QmiModem modem;
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto port = std::make_unique<SlowPort>();
        modem.Attached(*port);
        modem.SetAnswerDelay(cycle % 3 == 0 ? 1 : 0);
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 30 && !stop; ++i) {
                    // The second byte takes i + 1, from 1 to 30.
                    const uint8_t tx = static_cast<uint8_t>(i + 1);
                    // Offsetting by t makes the threads send different kinds of request at the
                    // same step.
                    switch ((i + t) % 4) {
                        case 0:
                            modem.OnRequest(NAS, {0x00, tx, 0x00, 0x20, 0x00, 0x00, 0x00});
                            break;
                        case 1:
                            modem.OnRequest(WDS, {0x00, tx, 0x00, 0x20, 0x00, 0x00, 0x00});
                            break;
                        case 2:
                            modem.OnRequest(DMS, {0x00, tx, 0x00, 0x2B, 0x00, 0x00, 0x00});
                            break;
                        default:
                            modem.OnRequest(NAS, Bytes("00 01 00 02 00 06 00 10 03 00 01 01 B0"));
                    }
                }
            });
        }
        threads.emplace_back([&] {
            for (int i = 0; i < 30 && !stop; ++i) {
                modem.SetSignalStrength(static_cast<int8_t>(i % 2 == 0 ? -90 : -70));
                modem.SendServingSystemIndication();
                modem.DropCall(3);
            }
        });
        // At least one delivery must have happened, so the detach lands in the middle of traffic.
        EXPECT_TRUE(port->WaitFor(1)) << "cycle " << cycle;
        modem.Detached();  // while the threads are still at it
        // The threads keep calling the modem until stop, yet this count may not grow: Detached
        // must leave no delivery running inside SlowPort::Deliver and none to come.
        const size_t afterDetach = port->Count();
        stop = true;
        for (auto& t : threads) {
            t.join();
        }
        EXPECT_EQ(port->Count(), afterDetach) << "cycle " << cycle;
        port.reset();  // the port is gone; the modem must not touch it again
    }
    // TotalRequests still counts after the last detach.
    EXPECT_GT(modem.TotalRequests(), 0u);
}

}  // namespace
