// SPDX-License-Identifier: MIT
// A whole session through the exports, and every debugger line it writes,
// compared line by line with the lines expected (their line numbers read from
// the library's source).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/library/libraryfixture.h"

namespace {

using Lines = std::vector<std::string>;

// Registration is left to the test body, so that the register line and the first DT_AVAILABLE
// notice open the expected lines.
class Session : public LibraryTest {
protected:
    bool RegisterAtStart() const override { return false; }
};

// Builds the expected register line: the callback's address printed as at least eight uppercase
// hex digits, paired by Logged with the source line that LogLine finds from the text's prefix.
std::string RegisterLine() {
    // 64 bytes is enough: the 24-character prefix, at most 16 hex digits for a 64-bit address, ")"
    // and the terminator come to 42.
    char text[64];
    std::snprintf(text, sizeof text, "CmdApi: CmdApi_Register(%08llX)",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&EventRecorder::Callback)));
    return Logged(LogLine("CmdApi: CmdApi_Register("), text);
}

TEST_F(Session, DebuggerLinesOfAWholeSession) {
    // The request's own notice is published after its write, when the modem
    // may have answered already: a small delay keeps the two in their order.
    Modem().SetAnswerDelay(20);
    const std::string signal = "Process_NASGetSignalStrengthRspUID";
    const std::string report = "Process_NASEventReportIndUID";
    const std::string serving = "LogServingSystem";
    const std::string status = "Process_WDSPktSrcvStatusIndUID";
    const std::string pins = "Process_DMSUimGetPinStatusRspUID";
    const std::string retries = "LogRetriesLeft";
    const std::string device = "CmdApi: ProcessDeviceNotice() ";
    // The device notice is built from a stream expression, so its source line is found by this
    // source text, while `device` is what the line prints.
    const std::string DEVICE_SOURCE = "\"CmdApi: ProcessDeviceNotice() \" << DEVICE_NOTICE_NAMES";
    Lines expected;
    // The expected lines are appended in call order, and the final comparison is a vector
    // equality, so both their count and their order must match.
    auto add = [&](Lines lines) { expected.insert(expected.end(), lines.begin(), lines.end()); };

    Register();
    // Registering alone already produces a DT_AVAILABLE notice, before any device is established.
    add({RegisterLine(), Logged(LogLine(DEVICE_SOURCE), device + "DT_AVAILABLE")});

    ASSERT_TRUE(CmdApi_EstablishDevice(MODEM));
    ASSERT_TRUE(Events().WaitForDevice(DT_CONNECT));
    // The pattern escapes the quote because LogLine searches the source text, where the quote is
    // written as \"; the printed line carries the modem's name in plain quotes.
    add({Logged(LogLine("CmdApi: CmdApi_EstablishDevice(\\\""), "CmdApi: CmdApi_EstablishDevice(\"Zelv QMI Modem\")"),
         Logged(LogLine(DEVICE_SOURCE), device + "DT_CONNECT")});

    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
    add({Logged("CmdApi: CmdApi_GetSignalStrengthReq()"), NotProcessed("svc 0x3 ctl 0 msg 0x20"),
         Logged("CmdApi: " + signal + "()"), Field(signal, "        SignalStrength = -70"),
         Field(signal, "        RadioIf = 5")});

    const int8_t thresholds[] = {-90, -75};
    ASSERT_TRUE(CmdApi_SetEventReportReq(true, 2, thresholds));
    ASSERT_TRUE(Events().WaitForMessage(MT_SET_EVENT_REPORT_RSP));
    // With thresholds -90 and -75 set, a strength of -80 lies between them; the indication awaited
    // next reports -80 rather than the -70 read before.
    Modem().SetSignalStrength(-80);
    ASSERT_TRUE(Events().WaitForMessage(MT_EVENT_REPORT_IND));
    add({Logged("CmdApi: CmdApi_SetEventReportReq()"), NotProcessed("svc 0x3 ctl 0 msg 0x2"),
         Logged("CmdApi: Process_NASSetEventReportRspUID()"), Logged("CmdApi: " + report + "()"),
         Field(report, "        SignalStrength = -80"), Field(report, "        RadioIf = 5")});

    ASSERT_TRUE(CmdApi_GetServingSystemReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_SERVING_SYSTEM_RSP));
    add({Logged("CmdApi: CmdApi_GetServingSystemReq()"), NotProcessed("svc 0x3 ctl 0 msg 0x24"),
         Logged("CmdApi: Process_NASGetServingSystemRspUID()"), Field(serving, "        RegistrationState = 1"),
         Field(serving, "        CSAttachState = 1"), Field(serving, "        PSAttachState = 1"),
         Field(serving, "        RegisteredNetwork = 2"), Field(serving, "        NumRadioIfs = 1"),
         Logged(LogLine("        RadioIfs[", "void " + serving), "        RadioIfs[0] = 5")});

    // The result is only checked to be at least 1; every other argument's effect shows up only in
    // the logged lines.
    const int32_t id =
        CmdApi_StartConnectionReq(nullptr, nullptr, nullptr, nullptr, " internet ", nullptr, 2, "user", PASSWORD);
    EXPECT_GE(id, 1);
    RecordedEvent started;
    // The response is kept so that its PktDataHandle can be passed to the stop request below.
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    ASSERT_TRUE(Events().WaitForMessage(MT_STATUS_CONNECTION_IND));
    // Unlike the other requests, the start adds no NotProcessed line; its request and its response
    // each log under their own names.
    add({Logged("CmdApi: CmdApi_StartConnection()"), Logged("CmdApi: Process_WDSStartNetworkInterfaceReqUID()"),
         Logged("CmdApi: Process_WDSStartNetworkInterfaceRspUID()"), Logged("CmdApi: " + status + "()"),
         Field(status, "        Connection_Status = 2")});

    ASSERT_TRUE(CmdApi_StopConnectionReq(started.raw.u.StartConnectionRsp.PktDataHandle));
    ASSERT_TRUE(Events().WaitForMessage(MT_STOP_CONNECTION_RSP));
    ASSERT_TRUE(Events().WaitForMessage(MT_STATUS_CONNECTION_IND));
    add({Logged("CmdApi: CmdApi_StopConnectionReq()"), NotProcessed("svc 0x1 ctl 0 msg 0x21"),
         Logged("CmdApi: Process_WDSStopNetworkInterfaceRspUID()"), Logged("CmdApi: " + status + "()"),
         Field(status, "        Connection_Status = 1")});

    ASSERT_TRUE(CmdApi_GetPinStatusReq());
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_PIN_STATUS_RSP));
    add({Logged("CmdApi: CmdApi_GetPinStatusReq()"), NotProcessed("svc 0x2 ctl 0 msg 0x2b"),
         Logged("CmdApi: " + pins + "()"), Field(pins, "        IsPin1Status = 1"),
         Field(pins, "        Pin1Status = 1"), Field(pins, "        Pin1VerifyRetriesLeft = 3"),
         Field(pins, "        Pin1UnblockRetriesLeft = 10"), Field(pins, "        IsPin2Status = 1"),
         Field(pins, "        Pin2Status = 1"), Field(pins, "        Pin2VerifyRetriesLeft = 3"),
         Field(pins, "        Pin2UnblockRetriesLeft = 10")});

    ASSERT_TRUE(CmdApi_VerifyPinReq(1, PIN1));
    ASSERT_TRUE(Events().WaitForMessage(MT_VERIFY_PIN_RSP));
    add({Logged("CmdApi: CmdApi_VerifyPinReq()"), NotProcessed("svc 0x2 ctl 0 msg 0x28"),
         Logged("CmdApi: Process_DMSUimVerifyPinRspUID()"), Field(retries, "        IsRetriesLeft = 1"),
         Field(retries, "        VerifyRetriesLeft = 3"), Field(retries, "        UnblockRetriesLeft = 10")});

    ASSERT_TRUE(CmdApi_SetPinProtectionReq(2, false, PIN2));
    ASSERT_TRUE(Events().WaitForMessage(MT_SET_PIN_PROTECTION_RSP));
    add({Logged("CmdApi: CmdApi_SetPinProtectionReq()"), NotProcessed("svc 0x2 ctl 0 msg 0x27"),
         Logged("CmdApi: Process_DMSUimSetPinProtectionRspUID()"), Field(retries, "        IsRetriesLeft = 1"),
         Field(retries, "        VerifyRetriesLeft = 3"), Field(retries, "        UnblockRetriesLeft = 10")});

    ASSERT_TRUE(CmdApi_TerminateDevice());
    // Terminating yields DT_DISCONNECT and then a fresh DT_AVAILABLE, and both waits must pass
    // before their lines are added in that order.
    ASSERT_TRUE(Events().WaitForDevice(DT_DISCONNECT));
    ASSERT_TRUE(Events().WaitForDevice(DT_AVAILABLE));
    add({Logged("CmdApi: CmdApi_TerminateDevice()"), Logged(LogLine(DEVICE_SOURCE), device + "DT_DISCONNECT"),
         Logged(LogLine(DEVICE_SOURCE), device + "DT_AVAILABLE")});

    ASSERT_TRUE(CmdApi_Unregister());
    // Unregistering logs its own line but no device notice.
    add({Logged("CmdApi: CmdApi_Unregister()")});

    // Every line the library wrote during the session must match, with nothing extra or missing.
    EXPECT_EQ(LibraryLines(m_capture), expected);
}

}  // namespace
