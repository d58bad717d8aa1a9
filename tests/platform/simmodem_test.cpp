// SPDX-License-Identifier: MIT
// The simulated QMI modem at byte level: requests in, exact SDUs out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/modem/qmimodem.h"
#include "tests/platform/fakemodemport.h"

namespace {

using namespace platform::sim;
using simtest::Bytes;
using simtest::Delivered;
using simtest::FakeModemPort;

// Service numbers passed to OnRequest and echoed in each Delivered. Any other number, such as the
// 4 in UnknownService, gets an error response.
constexpr uint8_t WDS = 1;
constexpr uint8_t DMS = 2;
constexpr uint8_t NAS = 3;

// A serving system with every optional TLV present.
ServingSystem FullServingSystem() {
    ServingSystem s;
    s.registrationState = 1;
    s.csAttachState = 1;
    s.psAttachState = 2;
    s.registeredNetwork = 2;
    s.radioIfs = {4, 5};
    s.roamingIndicator = 0;
    s.dataServiceCaps = {3, 4};
    // The "ab" description appears quoted at the end of the ServingSystem exchange's expected
    // response.
    s.plmn = ServingSystem::Plmn{310, 10, "ab"};
    return s;
}

QmiModemConfig TestConfig() {
    QmiModemConfig c;
    // The first call started gets handle 42 (0x2A), and the next gets 43 (0x2B), as
    // StartThenStopWithTheHandle shows.
    c.firstPacketDataHandle = 42;
    c.servingSystem = FullServingSystem();
    // A single reading, so the signal query lists one reading and nothing more.
    c.signal = {{-70, 5}};
    return c;
}

class SimModem : public ::testing::Test {
protected:
    // Every test starts with the modem attached to `port`, and the destructor detaches it. `port`
    // is declared before `modem`, so it is built before the modem uses it and destroyed after the
    // modem.
    explicit SimModem(QmiModemConfig config = TestConfig()) : modem(std::move(config)) { modem.Attached(port); }
    ~SimModem() override { modem.Detached(); }

    // Returns everything delivered to `port` since the last Take, in order. That can be more than
    // one SDU, such as an indication following a response. Bytes reads the spaced hex text, where
    // quoted parts stand for their characters.
    std::vector<Delivered> Send(uint8_t service, const std::string& request) {
        modem.OnRequest(service, Bytes(request));
        return port.Take();
    }

    FakeModemPort port;
    QmiModem modem;
};

// ---- one request, one answer ----

struct Exchange {
    const char* name;
    uint8_t service;
    const char* request;
    const char* response;
};

// Each Exchange row becomes one test that sends the request on a freshly attached modem.
class SimModemExchange : public SimModem, public ::testing::WithParamInterface<Exchange> {};

TEST_P(SimModemExchange, AnswersWithTheExactResponse) {
    const Exchange& e = GetParam();
    // Exactly one SDU must come back, on the request's own service, equal byte for byte to the
    // expected response.
    EXPECT_EQ(Send(e.service, e.request), (std::vector<Delivered>{{e.service, Bytes(e.response)}}));
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SimModemExchange,
    ::testing::Values(
        Exchange{"SignalStrength", NAS, "00 05 00 20 00 00 00",
                 "02 05 00 20 00 0C 00 02 04 00 00 00 00 00 01 02 00 BA 05"},
        Exchange{"ServingSystem", NAS, "00 02 01 24 00 00 00",
                 "02 02 01 24 00 25 00 02 04 00 00 00 00 00 01 07 00 01 01 02 02 02 04 05 10 01 00 00"
                 " 11 03 00 02 03 04 12 07 00 36 01 0A 00 02 'ab'"},
        Exchange{"PinStatus", DMS, "00 03 00 2B 00 00 00",
                 "02 03 00 2B 00 13 00 02 04 00 00 00 00 00 11 03 00 01 03 0A 12 03 00 01 03 0A"},
        Exchange{"EventReport", NAS, "00 34 12 02 00 0A 00 10 07 00 01 05 96 9C A3 AA B0",
                 "02 34 12 02 00 07 00 02 04 00 00 00 00 00"},
        Exchange{"EventReportWithoutTlv", NAS, "00 35 12 02 00 00 00", "02 35 12 02 00 07 00 02 04 00 00 00 00 00"},
        Exchange{"EventReportOnWithoutThresholds", NAS, "00 36 12 02 00 05 00 10 02 00 01 00",
                 "02 36 12 02 00 07 00 02 04 00 01 00 08 00"},
        Exchange{"PacketServiceStatusQuery", WDS, "00 08 00 22 00 00 00",
                 "02 08 00 22 00 0B 00 02 04 00 00 00 00 00 01 01 00 01"},
        Exchange{"StopWithoutCall", WDS, "00 07 00 21 00 07 00 01 04 00 2A 00 00 00",
                 "02 07 00 21 00 07 00 02 04 00 01 00 0F 00"},
        Exchange{"AbortOfNothing", WDS, "00 09 00 02 00 05 00 01 02 00 05 00",
                 "02 09 00 02 00 07 00 02 04 00 01 00 16 00"},
        // Requests the modem cannot carry out.
        Exchange{"TlvPastEnd", NAS, "00 10 00 02 00 05 00 10 09 00 01 00", "02 10 00 02 00 07 00 02 04 00 01 00 01 00"},
        Exchange{"TlvHeaderCut", NAS, "00 11 00 02 00 02 00 10 09", "02 11 00 02 00 07 00 02 04 00 01 00 01 00"},
        Exchange{"LengthFieldTooLong", NAS, "00 12 00 20 00 05 00", "02 12 00 20 00 07 00 02 04 00 01 00 01 00"},
        Exchange{"NotARequest", NAS, "02 13 00 20 00 00 00", "02 13 00 20 00 07 00 02 04 00 01 00 01 00"},
        Exchange{"UnknownMessage", NAS, "00 14 00 55 00 00 00", "02 14 00 55 00 07 00 02 04 00 01 00 19 00"},
        Exchange{"UnknownService", 4, "00 15 00 20 00 00 00", "02 15 00 20 00 07 00 02 04 00 01 00 1F 00"},
        Exchange{"StopWithoutHandle", WDS, "00 16 00 21 00 00 00", "02 16 00 21 00 07 00 02 04 00 01 00 11 00"},
        Exchange{"StopHandleCut", WDS, "00 17 00 21 00 05 00 01 02 00 2A 00",
                 "02 17 00 21 00 07 00 02 04 00 01 00 01 00"},
        Exchange{"AbortTxIdCut", WDS, "00 18 00 02 00 04 00 01 01 00 05", "02 18 00 02 00 07 00 02 04 00 01 00 01 00"},
        Exchange{"ThresholdsCut", NAS, "00 19 00 02 00 06 00 10 03 00 01 03 96",
                 "02 19 00 02 00 07 00 02 04 00 01 00 01 00"},
        Exchange{"VerifyWithoutTlv", DMS, "00 1A 00 28 00 00 00", "02 1A 00 28 00 07 00 02 04 00 01 00 11 00"},
        Exchange{"VerifyPinCut", DMS, "00 1B 00 28 00 06 00 01 03 00 01 04 31",
                 "02 1B 00 28 00 07 00 02 04 00 01 00 01 00"},
        Exchange{"VerifyUnknownPinId", DMS, "00 1C 00 28 00 09 00 01 06 00 03 04 '1234'",
                 "02 1C 00 28 00 07 00 02 04 00 01 00 0B 00"},
        Exchange{"UnknownDmsMessage", DMS, "00 1D 00 21 00 00 00", "02 1D 00 21 00 07 00 02 04 00 01 00 19 00"}),
    [](const auto& p) { return std::string(p.param.name); });

// None of these three requests has a full 7-byte header, so none gets an answer, yet all count in
// TotalRequests. Only the first is long enough to be counted under a message, so RequestCount for
// that message is 1.
TEST_F(SimModem, DropsARequestWhoseHeaderIsCutButCountsIt) {
    EXPECT_TRUE(Send(NAS, "00 05 00 20 00").empty());
    EXPECT_TRUE(Send(NAS, "00").empty());
    EXPECT_TRUE(Send(NAS, "").empty());
    EXPECT_EQ(modem.TotalRequests(), 3u);
    EXPECT_EQ(modem.RequestCount(NAS, 0x0020), 1u);
    // The modem still answers what follows.
    EXPECT_EQ(Send(NAS, "00 06 00 20 00 00 00").size(), 1u);
}

TEST_F(SimModem, SignalStrengthListsEveryReadingWhenThereAreSeveral) {
    // With two readings, the answer grows by a second list of readings. With none at all, a
    // shorter error response comes back instead.
    modem.SetSignalReadings({{-70, 5}, {-90, 4}});
    EXPECT_EQ(
        Send(NAS, "00 05 00 20 00 00 00"),
        (std::vector<Delivered>{
            {NAS, Bytes("02 05 00 20 00 15 00 02 04 00 00 00 00 00 01 02 00 BA 05 10 06 00 02 00 BA 05 A6 04")}}));
    modem.SetSignalReadings({});
    EXPECT_EQ(Send(NAS, "00 06 00 20 00 00 00"),
              (std::vector<Delivered>{{NAS, Bytes("02 06 00 20 00 07 00 02 04 00 01 00 0D 00")}}));
}

TEST_F(SimModem, SignalListStopsAtTheListLimit) {
    // 500 readings beyond the limit. The answer must still be a single SDU, with the extra
    // readings dropped rather than reported as an error.
    modem.SetSignalReadings(std::vector<SignalReading>(QmiModem::MAX_LISTED_READINGS + 500, {-80, 4}));
    const auto sent = Send(NAS, "00 05 00 20 00 00 00");
    ASSERT_EQ(sent.size(), 1u);
    const Sdu& sdu = sent[0].sdu;
    // The 7-byte header plus three fixed parts, plus 2 bytes for each listed reading. The listed
    // count is exactly MAX_LISTED_READINGS, however many readings the modem holds.
    ASSERT_EQ(sdu.size(), 7u + 7u + 5u + 5u + 2u * QmiModem::MAX_LISTED_READINGS);
    EXPECT_EQ(Sdu(sdu.begin(), sdu.begin() + 26),
              Bytes("02 05 00 20 00 E1 07 02 04 00 00 00 00 00 01 02 00 B0 04 10 D2 07 E8 03 B0 04"));
}

TEST_F(SimModem, ServingSystemKnobSendsTheIndication) {
    ServingSystem s;
    s.registrationState = 2;
    s.csAttachState = 2;
    s.psAttachState = 2;
    s.registeredNetwork = 0;
    s.radioIfs = {};
    s.roamingIndicator.reset();
    s.plmn.reset();
    // Setting the serving system sends an indication at once, with no request. With the radio list
    // empty and the roaming indicator and PLMN unset, those optional parts are left out of both
    // the indication and the later query.
    modem.SetServingSystem(s);
    EXPECT_EQ(port.Take(), (std::vector<Delivered>{{NAS, Bytes("04 00 00 24 00 08 00 01 05 00 02 02 02 00 00")}}));
    EXPECT_EQ(
        Send(NAS, "00 02 01 24 00 00 00"),
        (std::vector<Delivered>{{NAS, Bytes("02 02 01 24 00 0F 00 02 04 00 00 00 00 00 01 05 00 02 02 02 00 00")}}));
}

// Values longer than a TLV value holds in place: every byte, in order, whether
// the value grows past that size in one piece or field by field.
TEST_F(SimModem, LongServingSystemValuesArriveWhole) {
    // Starts from the full serving system, then makes three fields longer than a TLV value holds
    // in place.
    ServingSystem s = FullServingSystem();
    s.radioIfs.clear();
    for (uint8_t i = 0; i < 40; ++i) s.radioIfs.push_back(i);  // 5 + 40 bytes
    s.dataServiceCaps.clear();
    for (uint8_t i = 0; i < 33; ++i) s.dataServiceCaps.push_back(static_cast<uint8_t>(0x80 + i));  // 1 + 33 bytes
    // 62 characters, so the PLMN part grows well past its short form too.
    s.plmn->description = std::string(60, 'x') + "yz";
    modem.SetServingSystem(s);
    port.Take();
    const std::vector<Delivered> answer = Send(NAS, "00 02 01 24 00 00 00");
    ASSERT_EQ(answer.size(), 1u);
    // The two zero bytes after the header's first five are placeholders, since the total length is
    // only known at the end.
    Sdu expected = Bytes("02 02 01 24 00 00 00 02 04 00 00 00 00 00 01 2D 00 01 01 02 02 28");
    for (uint8_t i = 0; i < 40; ++i) expected.push_back(i);
    const Sdu roamingAndCaps = Bytes("10 01 00 00 11 22 00 21");
    expected.insert(expected.end(), roamingAndCaps.begin(), roamingAndCaps.end());
    for (uint8_t i = 0; i < 33; ++i) expected.push_back(static_cast<uint8_t>(0x80 + i));
    const Sdu plmn = Bytes("12 43 00 36 01 0A 00 3E");
    expected.insert(expected.end(), plmn.begin(), plmn.end());
    for (char c : s.plmn->description) expected.push_back(static_cast<uint8_t>(c));
    // The header's length field counts every byte after the 7-byte header. It is stored low byte
    // first at offsets 5 and 6.
    const size_t length = expected.size() - 7;
    expected[5] = static_cast<uint8_t>(length);
    expected[6] = static_cast<uint8_t>(length >> 8);
    EXPECT_EQ(answer[0].sdu, expected);
}

// ---- the packet-data call ----

TEST_F(SimModem, StartThenStopWithTheHandle) {
    // A successful start answers with a response and then an indication, in that order. The
    // response carries handle 42 (0x2A).
    EXPECT_EQ(Send(WDS, "00 01 00 20 00 15 00 14 08 00 'internet' 16 01 00 02 18 03 00 'pwd'"),
              (std::vector<Delivered>{
                  {WDS, Bytes("02 01 00 20 00 0E 00 02 04 00 00 00 00 00 01 04 00 2A 00 00 00")},
                  {WDS, Bytes("04 00 00 22 00 05 00 01 02 00 02 00")},
              }));
    EXPECT_TRUE(modem.IsConnected());
    EXPECT_EQ(modem.PacketDataHandle(), 42u);
    // The password never stays behind in clear.
    EXPECT_EQ(modem.LastRequest(), Bytes("00 01 00 20 00 15 00 14 08 00 'internet' 16 01 00 02 18 03 00 '***'"));

    // A second start while a call is up is refused and sends no indication.
    EXPECT_EQ(Send(WDS, "00 02 00 20 00 00 00"),
              (std::vector<Delivered>{{WDS, Bytes("02 02 00 20 00 07 00 02 04 00 01 00 1A 00")}}));
    // Stop with handle 43, which does not match the live call's 42, fails and leaves the call
    // connected.
    EXPECT_EQ(Send(WDS, "00 07 00 21 00 07 00 01 04 00 2B 00 00 00"),
              (std::vector<Delivered>{{WDS, Bytes("02 07 00 21 00 07 00 02 04 00 01 00 09 00")}}));
    EXPECT_TRUE(modem.IsConnected());

    // Stopping with the right handle sends a response and then an indication, and PacketDataHandle
    // drops to 0.
    EXPECT_EQ(Send(WDS, "00 08 00 21 00 07 00 01 04 00 2A 00 00 00"),
              (std::vector<Delivered>{
                  {WDS, Bytes("02 08 00 21 00 07 00 02 04 00 00 00 00 00")},
                  {WDS, Bytes("04 00 00 22 00 0A 00 01 02 00 01 00 10 02 00 02 00")},
              }));
    EXPECT_FALSE(modem.IsConnected());
    EXPECT_EQ(modem.PacketDataHandle(), 0u);

    // The next call gets a new handle.
    const auto next = Send(WDS, "00 09 00 20 00 00 00");
    ASSERT_EQ(next.size(), 2u);
    // Handles are not reused: the second call gets 43 (0x2B) in place of 42.
    EXPECT_EQ(next[0].sdu, Bytes("02 09 00 20 00 0E 00 02 04 00 00 00 00 00 01 04 00 2B 00 00 00"));
}

TEST_F(SimModem, FailedStartCarriesTheCallEndReason) {
    // Only the next start fails, and its response carries the given reason. The retry on the line
    // after next gets both a response and an indication.
    modem.FailNextStart(0x00CB);
    EXPECT_EQ(Send(WDS, "00 01 00 20 00 00 00"),
              (std::vector<Delivered>{{WDS, Bytes("02 01 00 20 00 0C 00 02 04 00 01 00 0E 00 10 02 00 CB 00")}}));
    EXPECT_FALSE(modem.IsConnected());
    EXPECT_EQ(Send(WDS, "00 02 00 20 00 00 00").size(), 2u);
}

TEST_F(SimModem, AbortReachesAHeldStart) {
    // The largest delay keeps the start from completing on its own during the test, so it stays
    // pending and sends nothing.
    modem.SetStartDelay(0xFFFFFFFF);
    EXPECT_TRUE(Send(WDS, "00 05 00 20 00 00 00").empty());
    EXPECT_EQ(modem.PendingStarts(), 1u);
    // The abort's success response comes first, followed by the held start's error response; no
    // indication is sent.
    EXPECT_EQ(Send(WDS, "00 09 00 02 00 05 00 01 02 00 05 00"),
              (std::vector<Delivered>{
                  {WDS, Bytes("02 09 00 02 00 07 00 02 04 00 00 00 00 00")},
                  {WDS, Bytes("02 05 00 20 00 07 00 02 04 00 01 00 04 00")},
              }));
    EXPECT_EQ(modem.PendingStarts(), 0u);
    EXPECT_FALSE(modem.IsConnected());
    // Aborting it again finds nothing.
    EXPECT_EQ(Send(WDS, "00 0A 00 02 00 05 00 01 02 00 05 00"),
              (std::vector<Delivered>{{WDS, Bytes("02 0A 00 02 00 07 00 02 04 00 01 00 16 00")}}));
}

TEST_F(SimModem, AbortOfAnotherTransactionLeavesTheStartPending) {
    modem.SetStartDelay(0xFFFFFFFF);
    Send(WDS, "00 05 00 20 00 00 00");
    // The abort names a different transaction, so it fails and the start stays pending.
    EXPECT_EQ(Send(WDS, "00 09 00 02 00 05 00 01 02 00 06 00"),
              (std::vector<Delivered>{{WDS, Bytes("02 09 00 02 00 07 00 02 04 00 01 00 16 00")}}));
    // Releasing completes the held start normally: a success response with handle 42, then the
    // indication.
    modem.ReleasePendingStarts();
    EXPECT_EQ(port.Take(), (std::vector<Delivered>{
                               {WDS, Bytes("02 05 00 20 00 0E 00 02 04 00 00 00 00 00 01 04 00 2A 00 00 00")},
                               {WDS, Bytes("04 00 00 22 00 05 00 01 02 00 02 00")},
                           }));
    EXPECT_TRUE(modem.IsConnected());
}

TEST_F(SimModem, NetworkDropsTheCall) {
    // With no call up, DropCall returns false and sends nothing. With a call, it sends only an
    // indication carrying the given reason, with no response.
    EXPECT_FALSE(modem.DropCall(3));
    Send(WDS, "00 01 00 20 00 00 00");
    EXPECT_TRUE(modem.DropCall(3));
    EXPECT_EQ(port.Take(),
              (std::vector<Delivered>{{WDS, Bytes("04 00 00 22 00 0A 00 01 02 00 01 00 10 02 00 03 00")}}));
    EXPECT_FALSE(modem.IsConnected());
}

// ---- signal event report ----

TEST_F(SimModem, EventReportFiresOnlyWhenAReadingCrossesAThreshold) {
    // Thresholds -106, -100, -93, -86, -80; the reading starts at -70.
    Send(NAS, "00 34 12 02 00 0A 00 10 07 00 01 05 96 9C A3 AA B0");
    // `reported` says whether moving to `dBm` from the previous step's reading must produce an
    // indication.
    struct Step {
        int8_t dBm;
        bool reported;
    };
    const Step steps[] = {
        {-75, false},  // no threshold between -70 and -75
        {-82, true},   // down across -80
        {-81, false},  // still between -86 and -80
        {-80, true},   // up onto -80
        {-80, false},  // no change
        {-79, false},  // stays above -80
        {-110, true},  // down across all of them at once: one indication
        {-107, false}, {-60, true},
    };
    for (const Step& s : steps) {
        modem.SetSignalStrength(s.dBm);
        const auto sent = port.Take();
        if (s.reported) {
            // The indication carries the new reading as one byte: `dBm` cast to uint8_t, so -82
            // becomes 0xAE.
            const Sdu expected{0x04, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00, 0x10, 0x02, 0x00, static_cast<uint8_t>(s.dBm),
                               0x05};
            EXPECT_EQ(sent, (std::vector<Delivered>{{NAS, expected}})) << "at " << int(s.dBm);
        } else {
            EXPECT_TRUE(sent.empty()) << "at " << int(s.dBm);
        }
    }
}

TEST_F(SimModem, EventReportOffOrWithoutRequestSendsNothing) {
    // Before any event report is requested, a change sends nothing.
    modem.SetSignalStrength(-100);
    EXPECT_TRUE(port.Take().empty());
    Send(NAS, "00 01 00 02 00 06 00 10 03 00 01 01 B0");  // on, threshold -80
    // The move from -100 to -70 crosses the single -80 threshold, so exactly one indication is
    // sent.
    modem.SetSignalStrength(-70);
    EXPECT_EQ(port.Count(), 1u);
    port.Take();
    Send(NAS, "00 02 00 02 00 06 00 10 03 00 00 01 B0");  // off
    // Once the report is switched off, crossing -80 again sends nothing.
    modem.SetSignalStrength(-100);
    EXPECT_TRUE(port.Take().empty());
}

// ---- SIM PINs over the wire ----

TEST_F(SimModem, VerifyAndSetProtectionAnswerWithRetriesLeft) {
    struct Step {
        const char* request;
        const char* response;
    };
    // Each step runs on the state the steps before it left. PIN1 verified, PIN2 disabled and PIN1
    // changed to 4321 all carry forward, so the last step verifies with the new PIN.
    const Step steps[] = {
        // Verify PIN1 wrong twice, then right: retries 2, 1, back to 3.
        {"00 01 00 28 00 09 00 01 06 00 01 04 '0000'", "02 01 00 28 00 0C 00 02 04 00 01 00 0C 00 10 02 00 02 0A"},
        {"00 02 00 28 00 09 00 01 06 00 01 04 '9999'", "02 02 00 28 00 0C 00 02 04 00 01 00 0C 00 10 02 00 01 0A"},
        {"00 03 00 28 00 09 00 01 06 00 01 04 '1234'", "02 03 00 28 00 0C 00 02 04 00 00 00 00 00 10 02 00 03 0A"},
        // Disable PIN2 with the wrong PIN, then with the right one.
        {"00 04 00 27 00 0A 00 01 07 00 02 00 04 '1234'", "02 04 00 27 00 0C 00 02 04 00 01 00 0C 00 10 02 00 02 0A"},
        {"00 05 00 27 00 0A 00 01 07 00 02 00 04 '5678'", "02 05 00 27 00 0C 00 02 04 00 00 00 00 00 10 02 00 03 0A"},
        // Status: PIN1 enabled and verified, PIN2 disabled.
        {"00 06 00 2B 00 00 00", "02 06 00 2B 00 13 00 02 04 00 00 00 00 00 11 03 00 02 03 0A 12 03 00 03 03 0A"},
        // Change PIN1, unblock PIN2 with a wrong PUK.
        {"00 07 00 2A 00 0E 00 01 0B 00 01 04 '1234' 04 '4321'",
         "02 07 00 2A 00 0C 00 02 04 00 00 00 00 00 10 02 00 03 0A"},
        {"00 08 00 29 00 12 00 01 0F 00 02 08 '00000000' 04 '1111'",
         "02 08 00 29 00 0C 00 02 04 00 01 00 0C 00 10 02 00 03 09"},
        {"00 09 00 28 00 09 00 01 06 00 01 04 '4321'", "02 09 00 28 00 0C 00 02 04 00 00 00 00 00 10 02 00 03 0A"},
    };
    // Each request must get exactly one DMS response, compared byte for byte.
    for (const Step& s : steps) {
        EXPECT_EQ(Send(DMS, s.request), (std::vector<Delivered>{{DMS, Bytes(s.response)}})) << s.request;
    }
}

TEST_F(SimModem, ThreeWrongPinsBlockAndThePukUnblocks) {
    Send(DMS, "00 01 00 28 00 09 00 01 06 00 01 04 '0000'");
    Send(DMS, "00 02 00 28 00 09 00 01 06 00 01 04 '0000'");
    EXPECT_EQ(Send(DMS, "00 03 00 28 00 09 00 01 06 00 01 04 '0000'"),
              (std::vector<Delivered>{{DMS, Bytes("02 03 00 28 00 0C 00 02 04 00 01 00 23 00 10 02 00 00 0A")}}));
    // Even the right PIN is refused now.
    EXPECT_EQ(Send(DMS, "00 04 00 28 00 09 00 01 06 00 01 04 '1234'"),
              (std::vector<Delivered>{{DMS, Bytes("02 04 00 28 00 0C 00 02 04 00 01 00 23 00 10 02 00 00 0A")}}));
    // After three failures PIN1 is blocked with no retries left.
    EXPECT_EQ(modem.GetPinStatus(1), (PinStatus{PinState::Blocked, 0, 10}));
    // Unblocking with the PUK sets the new PIN, marks it verified and restores 3 retries.
    EXPECT_EQ(Send(DMS, "00 05 00 29 00 12 00 01 0F 00 01 08 '12345678' 04 '2468'"),
              (std::vector<Delivered>{{DMS, Bytes("02 05 00 29 00 0C 00 02 04 00 00 00 00 00 10 02 00 03 0A")}}));
    EXPECT_EQ(modem.GetPinStatus(1), (PinStatus{PinState::EnabledVerified, 3, 10}));
}

TEST_F(SimModem, LastRequestHidesPinsAndPuks) {
    Send(DMS, "00 01 00 28 00 09 00 01 06 00 01 04 '1234'");
    // LastRequest keeps the request's bytes but overwrites each PIN or PUK character with '*', so
    // lengths stay the same.
    EXPECT_EQ(modem.LastRequest(), Bytes("00 01 00 28 00 09 00 01 06 00 01 04 '****'"));
    Send(DMS, "00 02 00 27 00 0A 00 01 07 00 02 01 04 '5678'");
    EXPECT_EQ(modem.LastRequest(), Bytes("00 02 00 27 00 0A 00 01 07 00 02 01 04 '****'"));
    Send(DMS, "00 03 00 29 00 12 00 01 0F 00 01 08 '12345678' 04 '2468'");
    EXPECT_EQ(modem.LastRequest(), Bytes("00 03 00 29 00 12 00 01 0F 00 01 08 '********' 04 '****'"));
    // A PIN whose TLV runs past the end is hidden as far as it goes.
    Send(DMS, "00 04 00 28 00 09 00 01 09 00 01 04 '1234'");
    // The TLV claims more bytes than the request holds, so every byte from that TLV to the end is
    // masked.
    EXPECT_EQ(modem.LastRequest(), Bytes("00 04 00 28 00 09 00 '*********'"));
    // Other requests are kept as they came.
    Send(NAS, "00 05 00 20 00 00 00");
    EXPECT_EQ(modem.LastRequest(), Bytes("00 05 00 20 00 00 00"));
    // Masking does not affect counting. The two verify requests count under DMS, and the same
    // message number under NAS stays at 0.
    EXPECT_EQ(modem.RequestCount(DMS, 0x0028), 2u);
    EXPECT_EQ(modem.RequestCount(DMS, 0x0027), 1u);
    EXPECT_EQ(modem.RequestCount(NAS, 0x0028), 0u);
}

TEST_F(SimModem, UnplugEndsTheCallAndTheSimForgetsItsVerification) {
    // Sets up three pieces of state for the unplug to clear: a verified PIN1, a connected call and
    // an armed event report.
    Send(DMS, "00 01 00 28 00 09 00 01 06 00 01 04 '1234'");
    Send(WDS, "00 02 00 20 00 00 00");
    Send(NAS, "00 03 00 02 00 06 00 10 03 00 01 01 B0");
    // Detaching ends the call, returns PIN1 to not verified and drops the event-report setting.
    modem.Detached();
    EXPECT_FALSE(modem.IsConnected());
    EXPECT_EQ(modem.GetPinStatus(1), (PinStatus{PinState::EnabledNotVerified, 3, 10}));
    // Nothing reaches a port while detached, and no request is taken.
    modem.OnRequest(NAS, Bytes("00 04 00 20 00 00 00"));
    modem.SetSignalStrength(-100);
    EXPECT_EQ(port.Count(), 0u);
    FakeModemPort second;
    // The modem can be attached to a different port, and from then on it delivers only there.
    modem.Attached(second);
    modem.SetSignalStrength(-60);  // the event report went with the unplug
    modem.OnRequest(NAS, Bytes("00 05 00 20 00 00 00"));
    EXPECT_EQ(second.Take(),
              (std::vector<Delivered>{{NAS, Bytes("02 05 00 20 00 0C 00 02 04 00 00 00 00 00 01 02 00 C4 05")}}));
    // `second` is destroyed when the test ends, but the fixture's destructor detaches later.
    // Reattaching to `port` keeps the modem from referring to a destroyed port.
    modem.Detached();
    modem.Attached(port);
}

}  // namespace
