// SPDX-License-Identifier: MIT
// SDUs whose TLVs are cut short, from the simulated modem through the library to
// the callback's record: a TLV too short for its fields reaches the record as a
// TLV never sent (0xFFFF codes, handle 0xFFFFFFFF, -1 dBm, 0xFF bytes), a radio
// interface list carries only the codes that arrived, and a TLV sent again
// replaces the earlier one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/library/libraryfixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr uint8_t WDS = 1, NAS = 3;

const std::string SERVING = "LogServingSystem";

std::string RadioIfLine(const std::string& text) {
    return Logged(LogLine("        RadioIfs[", "void " + SERVING), text);
}

// The lines the dispatcher writes for the warning of a TLV cut short (a status notice).
Lines WarningLines() {
    const std::string prefix = "ZelvDll.cpp(" + std::to_string(LogLine("Unknown notice type received")) + ") : ";
    return {prefix + "INF: CmdApi: ThreadProcessMsg() \n",
            prefix + "  Error: Unknown notice type received ->  Notice Type 1\n", prefix + "\n"};
}

// The lines of a serving-system indication with the given fields, after those of its one warning.
Lines ServingLines(const std::string& states, std::initializer_list<int> radioIfs) {
    Lines lines = WarningLines();
    lines.push_back(Logged("CmdApi: Process_NASServingSystemIndUID()"));
    const char* labels[] = {"RegistrationState", "CSAttachState", "PSAttachState", "RegisteredNetwork"};
    size_t at = 0;
    for (const char* label : labels) {
        const size_t end = states.find(' ', at);
        lines.push_back(Field(SERVING, "        " + std::string(label) + " = " + states.substr(at, end - at)));
        at = end == std::string::npos ? end : end + 1;
    }
    lines.push_back(Field(SERVING, "        NumRadioIfs = " + std::to_string(radioIfs.size())));
    int i = 0;
    for (int r : radioIfs)
        lines.push_back(RadioIfLine("        RadioIfs[" + std::to_string(i++) + "] = " + std::to_string(r)));
    return lines;
}

struct CutCase {
    const char* name;
    uint8_t service;
    Bytes sdu;
    uint32_t code;
    std::function<void(const RecordedEvent&)> check;
    Lines lines;  // empty: not compared
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

std::vector<CutCase> Cases() {
    return {
        {"StartResultOfOneByte",
         WDS,
         {0x02, 0x07, 0x00, 0x20, 0x00, 0x04, 0x00, 0x02, 0x01, 0x00, 0x00},
         MT_START_CONNECTION_RSP,
         [](const RecordedEvent& e) {
             EXPECT_EQ(e.raw.u.StartConnectionRsp.ResultCode, 0xFFFFu);
             EXPECT_EQ(e.raw.u.StartConnectionRsp.ErrorCode, 0xFFFFu);
             EXPECT_EQ(e.raw.u.StartConnectionRsp.PktDataHandle, 0xFFFFFFFFu);
         },
         {}},
        {"StartHandleOfTwoBytes",
         WDS,
         {0x02, 0x08, 0x00, 0x20, 0x00, 0x0C, 0x00, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x2A,
          0x00},
         MT_START_CONNECTION_RSP,
         [](const RecordedEvent& e) {
             EXPECT_EQ(e.raw.u.StartConnectionRsp.ResultCode, 0u);
             EXPECT_EQ(e.raw.u.StartConnectionRsp.PktDataHandle, 0xFFFFFFFFu);
         },
         {}},
        {"SignalOfLengthZero",
         NAS,
         {0x04, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x10, 0x00, 0x00},
         MT_EVENT_REPORT_IND,
         [](const RecordedEvent& e) {
             EXPECT_EQ(e.raw.u.EventReportInd.SignalStrength, -1);
             EXPECT_EQ(e.raw.u.EventReportInd.RadioIf, 0xFF);
         },
         {}},
        {"SignalOfLengthOne",
         NAS,
         {0x04, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0x10, 0x01, 0x00, 0xAA},
         MT_EVENT_REPORT_IND,
         [](const RecordedEvent& e) {
             EXPECT_EQ(e.raw.u.EventReportInd.SignalStrength, -1);
             EXPECT_EQ(e.raw.u.EventReportInd.RadioIf, 0xFF);
         },
         {}},
        {"ServingSystemOfThreeBytes",
         NAS,
         {0x04, 0x00, 0x00, 0x24, 0x00, 0x06, 0x00, 0x01, 0x03, 0x00, 0x01, 0x01, 0x01},
         MT_SERVING_SYSTEM_IND,
         [](const RecordedEvent& e) {
             EXPECT_EQ(e.raw.u.ServingSystemInd.RegisteredNetwork, 0xFF);
             EXPECT_EQ(e.raw.u.ServingSystemInd.NumRadioIfs, 0);
             EXPECT_TRUE(e.radioIfsNull);
         },
         ServingLines("-1 255 255 255", {})},
        {"ServingSystemCounting255WithTwo",
         NAS,
         {0x04, 0x00, 0x00, 0x24, 0x00, 0x0A, 0x00, 0x01, 0x07, 0x00, 0x01, 0x01, 0x01, 0x02, 0xFF, 0x04, 0x05},
         MT_SERVING_SYSTEM_IND,
         [](const RecordedEvent& e) {
             EXPECT_EQ(e.raw.u.ServingSystemInd.NumRadioIfs, 2);
             EXPECT_EQ(e.radioIfs, (Bytes{4, 5}));
         },
         ServingLines("1 1 1 2", {4, 5})},
        {"ServingSystemGivenTwice",
         NAS,
         {0x04, 0x00, 0x00, 0x24, 0x00, 0x13, 0x00, 0x01, 0x07, 0x00, 0x01, 0x01, 0x01,
          0x02, 0x02, 0x04, 0x05, 0x01, 0x06, 0x00, 0x01, 0x01, 0x02, 0x02, 0x01, 0x09},
         MT_SERVING_SYSTEM_IND,
         [](const RecordedEvent& e) {
             EXPECT_EQ(e.raw.u.ServingSystemInd.NumRadioIfs, 1);
             EXPECT_EQ(e.radioIfs, (Bytes{9}));
         },
         {}},
    };
}

class CutShortSdu : public LibraryTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutShortSdu, ReachesTheRecordAsNotGiven) {
    Connect();
    // Opens the WDS and NAS service files (DMS is open with the connection).
    ASSERT_TRUE(CmdApi_StopConnectionReq(1));
    ASSERT_TRUE(Events().WaitForMessage(MT_STOP_CONNECTION_RSP));
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
    // A request's own notice is published after its write and may come after its answer.
    ASSERT_TRUE(WaitForLine(m_capture, NotProcessed("svc 0x1 ctl 0 msg 0x21")));
    ASSERT_TRUE(WaitForLine(m_capture, NotProcessed("svc 0x3 ctl 0 msg 0x20")));
    m_capture.Clear();

    SendRaw(GetParam().service, GetParam().sdu);
    RecordedEvent record;
    ASSERT_TRUE(Events().WaitForMessage(GetParam().code, &record));
    GetParam().check(record);
    // The lines are written before the record is passed on.
    if (!GetParam().lines.empty()) {
        EXPECT_EQ(LibraryLines(m_capture), GetParam().lines);
    }
}

INSTANTIATE_TEST_SUITE_P(RawSdus, CutShortSdu, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CutCase>& p) { return std::string(p.param.name); });

// The modem's own answers with their last two bytes cut off.
class CutShortAnswer : public LibraryTest {};

TEST_F(CutShortAnswer, SignalStrengthWithoutItsReading) {
    Connect();
    Modem().MalformNext(platform::sim::Malformation::TruncatedTlv);
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    RecordedEvent record;
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP, &record));
    EXPECT_EQ(record.raw.u.GetSignalStrengthRsp.ResultCode, 0u);
    EXPECT_EQ(record.raw.u.GetSignalStrengthRsp.SignalStrength, -1);
    EXPECT_EQ(record.raw.u.GetSignalStrengthRsp.RadioIf, 0xFF);
}

TEST_F(CutShortAnswer, ServingSystemWithoutItsRadioInterfaces) {
    Connect();
    // Opens the NAS service file, which the indication comes through.
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
    platform::sim::ServingSystem system;
    system.radioIfs = {4, 5};
    system.roamingIndicator.reset();
    system.plmn.reset();
    Modem().MalformNext(platform::sim::Malformation::TruncatedTlv);
    Modem().SetServingSystem(system);
    RecordedEvent record;
    ASSERT_TRUE(Events().WaitForMessage(MT_SERVING_SYSTEM_IND, &record));
    EXPECT_EQ(record.raw.u.ServingSystemInd.RegisteredNetwork, system.registeredNetwork);
    EXPECT_EQ(record.raw.u.ServingSystemInd.NumRadioIfs, 0);
    EXPECT_TRUE(record.radioIfsNull);
}

}  // namespace
