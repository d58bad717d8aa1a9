// SPDX-License-Identifier: MIT
// The dispatcher and its handlers, fed with SDUs built here byte by byte and
// sent by the simulated modem: the whole debugger lines each writes and the
// record it passes on, for answers with fields missing and for messages that no
// handler takes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/sync/sync.h"
#include "tests/library/libraryfixture.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Service numbers given to SendRaw; the not-processed lines below show the WDS and DMS cases as
// svc 0x1 and svc 0x2, and the NAS request's own notice is awaited as svc 0x3.
constexpr uint8_t WDS = 1, DMS = 2, NAS = 3;

// A field line ("label = value") of the handler (or function) named.
std::string In(const std::string& function, const std::string& text) {
    // The label is the text up to and including " = ", e.g. "        SignalStrength = " from "
    // SignalStrength = -86"; it is searched for in the logging statements after the named
    // function's definition, and the expected line carries the source line number found there.
    const std::string label = text.substr(0, text.find(" = ") + 3);
    return Logged(LogLine(label, "void " + function + "("), text);
}
// The entry line a handler writes first, found as the first logging statement with that text
// searched from the top of ZelvDll.cpp.
std::string First(const std::string& handler) { return Logged("CmdApi: " + handler + "()"); }

// One raw SDU for the dispatcher: the service it is sent on, the exact library lines expected in
// order, and a check on the single record that follows.
struct RawCase {
    const char* name;
    uint8_t service;
    Bytes sdu;
    Lines lines;
    std::function<void(const RecordedEvent&)> check;  // null: no record is expected
};

// Lets gtest print a failing parameter by its name rather than by the struct's bytes.
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

std::vector<RawCase> Cases() {
    // Field lines of serving-system messages are written by LogServingSystem, so their line
    // numbers are looked up after that function rather than after the handler that called it.
    const std::string pin = "Process_DMSUimGetPinStatusRspUID";
    const std::string ind = "Process_NASEventReportIndUID";
    const std::string serving = "LogServingSystem";
    return {
        {"StartResponseWithOnlyItsResult",
         WDS,
         {0x02, 0x07, 0x00, 0x20, 0x00, 0x07, 0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x0E, 0x00},
         {First("Process_WDSStartNetworkInterfaceRspUID")},
         [](const RecordedEvent& e) {
             // The SDU carries only a result, yet the record still holds a handle: it reads
             // 0xFFFFFFFF, while the result and error codes come from the SDU.
             EXPECT_TRUE(e.IsMessage(MT_START_CONNECTION_RSP));
             EXPECT_EQ(e.raw.u.StartConnectionRsp.PktDataHandle, 0xFFFFFFFFu);
             EXPECT_EQ(e.raw.u.StartConnectionRsp.ResultCode, 1u);
             EXPECT_EQ(e.raw.u.StartConnectionRsp.ErrorCode, 14u);
         }},
        {"StartResponseWithHandle42",
         WDS,
         {0x02, 0x08, 0x00, 0x20, 0x00, 0x0E, 0x00, 0x02, 0x04, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 42,   0,    0,    0},
         {First("Process_WDSStartNetworkInterfaceRspUID")},
         [](const RecordedEvent& e) {
             EXPECT_EQ(e.raw.u.StartConnectionRsp.PktDataHandle, 42u);
             EXPECT_EQ(e.raw.u.StartConnectionRsp.ResultCode, 0u);
             EXPECT_EQ(e.raw.u.StartConnectionRsp.ErrorCode, 0u);
         }},
        {"StatusIndicationWithoutItsTlv",
         WDS,
         {0x04, 0x00, 0x00, 0x22, 0x00, 0x00, 0x00},
         {First("Process_WDSPktSrcvStatusIndUID"),
          In("Process_WDSPktSrcvStatusIndUID", "        Connection_Status = 255")},
         [](const RecordedEvent& e) {
             // Without its TLV the status is still passed on, as 255 both in the record and in the
             // debugger line.
             EXPECT_TRUE(e.IsMessage(MT_STATUS_CONNECTION_IND));
             EXPECT_EQ(e.raw.u.StatusConnectionInd.ConnectionStatus, 255u);
         }},
        {"SignalIndicationMinus86OnRadio8",
         NAS,
         {0x04, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00, 0x10, 0x02, 0x00, 0xAA, 0x08},
         {First(ind), In(ind, "        SignalStrength = -86"), In(ind, "        RadioIf = 8")},
         [](const RecordedEvent& e) {
             EXPECT_TRUE(e.IsMessage(MT_EVENT_REPORT_IND));
             // Compared as raw bytes: in the layout test u starts at offset 8 and
             // EventReportInd.RadioIf at 9, so byte 0 is the signal strength and byte 1 the radio
             // interface, with no cast needed for the signed value.
             const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&e.raw.u.EventReportInd);
             EXPECT_EQ((Bytes{bytes[0], bytes[1]}), (Bytes{0xAA, 0x08}));
         }},
        {"PinStatusWithoutPin2",
         DMS,
         {0x02, 0x09, 0x00, 0x2B, 0x00, 0x0D, 0x00, 0x02, 0x04, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x11, 0x03, 0x00, 0x02, 0x03, 0x0A},
         {First(pin), In(pin, "        IsPin1Status = 1"), In(pin, "        Pin1Status = 2"),
          In(pin, "        Pin1VerifyRetriesLeft = 3"), In(pin, "        Pin1UnblockRetriesLeft = 10"),
          In(pin, "        IsPin2Status = 0"), In(pin, "        Pin2Status = 255"),
          In(pin, "        Pin2VerifyRetriesLeft = 255"), In(pin, "        Pin2UnblockRetriesLeft = 255")},
         [](const RecordedEvent& e) {
             // Pin 2 is absent: IsPin2Status is 0 and each pin-2 field reads 0xFF, the 255 the
             // lines above show.
             const auto& s = e.raw.u.GetPinStatusRsp;
             EXPECT_EQ(
                 (Bytes{s.IsPin1Status, s.IsPin2Status, s.Pin1Status, s.Pin1VerifyRetriesLeft, s.Pin1UnblockRetriesLeft,
                        s.Pin2Status, s.Pin2VerifyRetriesLeft, s.Pin2UnblockRetriesLeft}),
                 (Bytes{1, 0, 2, 3, 10, 0xFF, 0xFF, 0xFF}));
         }},
        {"ServingSystemIndicationWithTwoRadioInterfaces",
         NAS,
         {0x04, 0x00, 0x00, 0x24, 0x00, 0x0A, 0x00, 0x01, 0x07, 0x00, 0x01, 0x01, 0x02, 0x02, 0x02, 0x04, 0x05},
         {First("Process_NASServingSystemIndUID"), In(serving, "        RegistrationState = 1"),
          In(serving, "        CSAttachState = 1"), In(serving, "        PSAttachState = 2"),
          In(serving, "        RegisteredNetwork = 2"), In(serving, "        NumRadioIfs = 2"),
          Logged(LogLine("        RadioIfs[", "void " + serving), "        RadioIfs[0] = 4"),
          Logged(LogLine("        RadioIfs[", "void " + serving), "        RadioIfs[1] = 5")},
         [](const RecordedEvent& e) {
             // radioIfs is the recorder's copy of what the record's RadioIfs pointed to, here two
             // entries.
             EXPECT_TRUE(e.IsMessage(MT_SERVING_SYSTEM_IND));
             EXPECT_EQ(e.raw.u.ServingSystemInd.NumRadioIfs, 2);
             EXPECT_EQ(e.radioIfs, (Bytes{4, 5}));
         }},
        {"ServingSystemResponseWithoutRadioInterfaces",
         NAS,
         {0x02, 0x0A, 0x00, 0x24, 0x00, 0x0F, 0x00, 0x02, 0x04, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x01, 0x05, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},
         {First("Process_NASGetServingSystemRspUID"), In(serving, "        RegistrationState = -1"),
          In(serving, "        CSAttachState = 0"), In(serving, "        PSAttachState = 0"),
          In(serving, "        RegisteredNetwork = 0"), In(serving, "        NumRadioIfs = 0")},
         [](const RecordedEvent& e) {
             // The record keeps RegistrationState as 0xFF while the debugger line shows -1; with
             // no radio interfaces the record's pointer is null, which the recorder notes as
             // radioIfsNull.
             EXPECT_TRUE(e.IsMessage(MT_SERVING_SYSTEM_RSP));
             EXPECT_EQ(e.raw.u.ServingSystemRsp.NumRadioIfs, 0);
             EXPECT_EQ(e.raw.u.ServingSystemRsp.RegistrationState, 0xFF);
             EXPECT_TRUE(e.radioIfsNull);
         }},
        {"AResponseNoHandlerTakes",
         WDS,
         {0x02, 0x0B, 0x00, 0x22, 0x00, 0x07, 0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},
         {Logged(LogLine("CmdApi: ProcessMsgNotice()"),
                 "CmdApi: ProcessMsgNotice() svc 0x1 ctl 0x2 msg 0x22 not processed")},
         nullptr},
        // A device-information response: unpacked, dispatched, and logged as not processed.
        {"ADeviceInformationResponse",
         DMS,
         {0x02, 0x0C, 0x00, 0x21, 0x00, 0x0E, 0x00, 0x02, 0x04, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 'Z',  'e',  'l',  'v'},
         {Logged(LogLine("CmdApi: ProcessMsgNotice()"),
                 "CmdApi: ProcessMsgNotice() svc 0x2 ctl 0x2 msg 0x21 not processed")},
         nullptr},
    };
}

// Each case runs inside LibraryTest's SetUp and TearDown, with the case as the parameter.
class Dispatched : public LibraryTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(Dispatched, HandlerLinesAndRecord) {
    Connect();
    // Opens the WDS and NAS service files (DMS is open with the connection).
    ASSERT_TRUE(CmdApi_StopConnectionReq(1));
    // Each answer is awaited before the next request, so the records counted below are settled and
    // taken by earlier waits.
    ASSERT_TRUE(Events().WaitForMessage(MT_STOP_CONNECTION_RSP));
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
    // A request's own notice is published after its write and may come after its answer.
    ASSERT_TRUE(WaitForLine(m_capture, NotProcessed("svc 0x1 ctl 0 msg 0x21")));
    // Both notices must be seen before the capture is cleared, or a late one would land among the
    // lines expected from the SDU.
    ASSERT_TRUE(WaitForLine(m_capture, NotProcessed("svc 0x3 ctl 0 msg 0x20")));
    // Records before the SDU; the final count is checked against it.
    const size_t before = Events().Count();
    m_capture.Clear();

    // The simulated modem delivers the bytes as if they came on the given service.
    SendRaw(GetParam().service, GetParam().sdu);
    // The lines are written before the record (if any) is passed on.
    ASSERT_TRUE(WaitUntil([&] { return LibraryLines(m_capture).size() >= GetParam().lines.size(); }));
    // Any record will do: WaitFor skips records already taken by the earlier waits, so the first
    // one it returns is the one the SDU caused.
    if (GetParam().check) {
        RecordedEvent record;
        ASSERT_TRUE(Events().WaitFor([](const RecordedEvent&) { return true; }, &record));
        GetParam().check(record);
    }
    // An exact comparison, so an extra or reordered line fails the case.
    EXPECT_EQ(LibraryLines(m_capture), GetParam().lines);
    // A request of another service marks the end of what the SDU caused.
    ASSERT_TRUE(CmdApi_GetPinStatusReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_PIN_STATUS_RSP));
    // The pin-status answer adds one record and a handled SDU one more: with 5 before, a handled
    // case ends at 7 and an unhandled one at 6.
    EXPECT_EQ(Events().Count(), before + (GetParam().check ? 2 : 1));
}

// Test names come from each case's name, so names must stay unique and valid as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(RawSdus, Dispatched, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RawCase>& p) { return std::string(p.param.name); });

}  // namespace
