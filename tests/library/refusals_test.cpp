// SPDX-License-Identifier: MIT
// Refused calls: each returns false (0 for the start request) after its one log
// line, and sends nothing. Text arguments are measured without reading past
// their limit, and a text that would not reach the modem as one intact value is
// refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/modem/qmierror.h"
#include "tests/library/libraryfixture.h"

namespace {

using Lines = std::vector<std::string>;

// One case of a refusal table: the call to make and the single log line it must leave. Expected()
// passes the source statement's text to LogLine and the logged text to Logged; when source is
// empty, logText serves as both. That works only for lines logged exactly as written, such as
// "CmdApi: CmdApi_GetSignalStrengthReq()".
struct Call {
    const char* name;
    std::function<int64_t()> call;
    std::string logText;      // the export's log line
    std::string source = "";  // the logging statement's text in the source, when logText is not
    std::string Expected() const { return Logged(LogLine(source.empty() ? logText : source), logText); }
};

// GoogleTest prints a parameter with PrintTo in its failure messages, so a failing case shows its
// name rather than the bytes of the std::function.
void PrintTo(const Call& c, std::ostream* os) { *os << c.name; }

// 255 characters without a terminating zero: a read past them is a fault the
// address sanitizer reports.
class Unterminated {
public:
    // Exactly 255 bytes are allocated and all are filled, so reading index 255 or beyond, as
    // strlen would, leaves the allocation.
    Unterminated() : m_text(new char[255]) { std::memset(m_text.get(), 'a', 255); }
    const char* get() const { return m_text.get(); }

private:
    std::unique_ptr<char[]> m_text;
};

// One instance serves every case: the lambdas capture nothing and reach it as a global.
const Unterminated LONG_TEXT;
// Six values, so EventReportCount6 is refused for its count and not because the array is too
// short; the valid call uses the first two.
const int8_t THRESHOLDS[] = {-90, -80, -70, -60, -50, -40};

// Pads the texts to eight with null. Positions 0 to 5 (primary and secondary DNS, primary and
// secondary NBNS, APN, IPv4) come before auth, and 6 and 7 (username, password) after it, matching
// the order used by StartWith's callers.
int64_t Start(std::vector<const char*> t, uint32_t auth = 0) {
    t.resize(8, nullptr);
    return CmdApi_StartConnectionReq(t[0], t[1], t[2], t[3], t[4], t[5], auth, t[6], t[7]);
}
// Sets one text and leaves the other seven null with auth 0, so a refusal can come only from that
// text.
int64_t StartWith(size_t index, const char* text) {
    std::vector<const char*> t(8, nullptr);
    t[index] = text;
    return Start(t);
}

// These prefixes are the logging statements' text as written in the source; this one keeps the
// backslash before the quote, because the logged name follows it.
const std::string ESTABLISH = "CmdApi: CmdApi_EstablishDevice(\\\"";
const std::string REGISTER = "CmdApi: CmdApi_Register(";
const std::string START = "CmdApi: CmdApi_StartConnection()";
const std::string EVENT_REPORT = "CmdApi: CmdApi_SetEventReportReq()";
const std::string SET_PROTECTION = "CmdApi: CmdApi_SetPinProtectionReq()";
const std::string VERIFY = "CmdApi: CmdApi_VerifyPinReq()";

// Every request export with valid arguments.
std::vector<Call> ValidRequests() {
    // Abort and Stop pass id 1, a valid id; these calls run only on an unregistered library, where
    // each must be refused anyway.
    return {
        {"Establish", [] { return CmdApi_EstablishDevice(MODEM); },
         "CmdApi: CmdApi_EstablishDevice(\"Zelv QMI Modem\")", ESTABLISH},
        {"Terminate", [] { return CmdApi_TerminateDevice(); }, "CmdApi: CmdApi_TerminateDevice()"},
        {"Start", [] { return Start({}); }, START},
        {"Abort", [] { return CmdApi_AbortConnectionReq(1); }, "CmdApi: CmdApi_AbortConnectionReq()"},
        {"Stop", [] { return CmdApi_StopConnectionReq(1); }, "CmdApi: CmdApi_StopConnectionReq()"},
        {"Signal", [] { return CmdApi_GetSignalStrengthReq(); }, "CmdApi: CmdApi_GetSignalStrengthReq()"},
        {"EventReport", [] { return CmdApi_SetEventReportReq(true, 2, THRESHOLDS); }, EVENT_REPORT},
        {"Serving", [] { return CmdApi_GetServingSystemReq(); }, "CmdApi: CmdApi_GetServingSystemReq()"},
        {"PinStatus", [] { return CmdApi_GetPinStatusReq(); }, "CmdApi: CmdApi_GetPinStatusReq()"},
        {"SetProtection", [] { return CmdApi_SetPinProtectionReq(1, true, PIN1); }, SET_PROTECTION},
        {"Verify", [] { return CmdApi_VerifyPinReq(1, PIN1); }, VERIFY},
    };
}

// The refusals of a registered library with a connected modem.
std::vector<Call> BadArguments() {
    // The length is given explicitly so that building the expected name reads exactly 255 bytes
    // and never looks for a terminator; the refused call still logs all 255 characters.
    const std::string longName(LONG_TEXT.get(), 255);
    return {
        {"EstablishNull", [] { return CmdApi_EstablishDevice(nullptr); }, "CmdApi: CmdApi_EstablishDevice(\"(null)\")",
         ESTABLISH},
        {"EstablishLong", [] { return CmdApi_EstablishDevice(LONG_TEXT.get()); },
         "CmdApi: CmdApi_EstablishDevice(\"" + longName + "\")", ESTABLISH},
        {"StartAuthPref4", [] { return Start({}, 4); }, START},
        {"StartLongPrimaryDns", [] { return StartWith(0, LONG_TEXT.get()); }, START},
        {"StartLongSecondaryDns", [] { return StartWith(1, LONG_TEXT.get()); }, START},
        {"StartLongPrimaryNbns", [] { return StartWith(2, LONG_TEXT.get()); }, START},
        {"StartLongSecondaryNbns", [] { return StartWith(3, LONG_TEXT.get()); }, START},
        {"StartLongApn", [] { return StartWith(4, LONG_TEXT.get()); }, START},
        {"StartLongIpv4", [] { return StartWith(5, LONG_TEXT.get()); }, START},
        {"StartLongUsername", [] { return StartWith(6, LONG_TEXT.get()); }, START},
        {"StartLongPassword", [] { return StartWith(7, LONG_TEXT.get()); }, START},
        {"StartApnSmugglingAnAttribute", [] { return StartWith(4, "a\tUsername\tx"); }, START},
        {"StartApnWithALineFeedInside", [] { return StartWith(4, " a\nb "); }, START},
        {"StartApnWithABrace", [] { return StartWith(4, "internet}"); }, START},
        {"StartApnWithAFormFeedAtItsEnd", [] { return StartWith(4, "internet\f"); }, START},
        {"StartDnsWithTwoTokens", [] { return StartWith(0, "10.0.0.1 10.0.0.2"); }, START},
        {"StartDnsOfBlanksOnly", [] { return StartWith(1, "  "); }, START},
        {"StartEmptyNbns", [] { return StartWith(2, ""); }, START},
        {"StartIpv4WithABrace", [] { return StartWith(5, "{10.0.0.9"); }, START},
        {"StartUsernameWithABlankInside", [] { return StartWith(6, "us er"); }, START},
        {"StartPasswordWithATabInside", [] { return StartWith(7, "Pw\t9xQz"); }, START},
        {"EventReportCount0", [] { return CmdApi_SetEventReportReq(true, 0, THRESHOLDS); }, EVENT_REPORT},
        {"EventReportCount6", [] { return CmdApi_SetEventReportReq(true, 6, THRESHOLDS); }, EVENT_REPORT},
        {"EventReportNullThresholds", [] { return CmdApi_SetEventReportReq(true, 5, nullptr); }, EVENT_REPORT},
        {"EventReportOffNullThresholds", [] { return CmdApi_SetEventReportReq(false, 1, nullptr); }, EVENT_REPORT},
        {"SetProtectionPinId0", [] { return CmdApi_SetPinProtectionReq(0, true, PIN1); }, SET_PROTECTION},
        {"SetProtectionPinId3", [] { return CmdApi_SetPinProtectionReq(3, true, PIN1); }, SET_PROTECTION},
        {"SetProtectionLongPin", [] { return CmdApi_SetPinProtectionReq(1, true, LONG_TEXT.get()); }, SET_PROTECTION},
        {"SetProtectionPinWithALeadingBlank", [] { return CmdApi_SetPinProtectionReq(1, false, " 7391"); },
         SET_PROTECTION},
        {"SetProtectionPinWithABrace", [] { return CmdApi_SetPinProtectionReq(2, false, "82}4"); }, SET_PROTECTION},
        {"VerifyPinId0", [] { return CmdApi_VerifyPinReq(0, PIN1); }, VERIFY},
        {"VerifyPinId3", [] { return CmdApi_VerifyPinReq(3, PIN1); }, VERIFY},
        {"VerifyLongPin", [] { return CmdApi_VerifyPinReq(2, LONG_TEXT.get()); }, VERIFY},
        {"VerifyPinWithATrailingLineFeed", [] { return CmdApi_VerifyPinReq(1, "7391\n"); }, VERIFY},
        // The text form's word for an empty value would arrive as nothing.
        {"StartApnNULL", [] { return StartWith(4, "NULL"); }, START},
        {"StartDnsNULLWithBlanks", [] { return StartWith(0, " NULL "); }, START},
        {"StartPasswordNULLWithBlanks", [] { return StartWith(7, " NULL"); }, START},
        {"SetProtectionPinNULL", [] { return CmdApi_SetPinProtectionReq(1, true, "NULL"); }, SET_PROTECTION},
        {"VerifyPinNULL", [] { return CmdApi_VerifyPinReq(2, "NULL"); }, VERIFY},
        // Control characters, anywhere; the logged name shows them escaped.
        {"EstablishWithALineFeed", [] { return CmdApi_EstablishDevice("Zelv QMI Modem\nZelvDll.cpp(1) : INF: x"); },
         "CmdApi: CmdApi_EstablishDevice(\"Zelv QMI Modem\\x0AZelvDll.cpp(1) : INF: x\")", ESTABLISH},
        {"EstablishWithAnEscape", [] { return CmdApi_EstablishDevice("Zelv\x1bQMI"); },
         "CmdApi: CmdApi_EstablishDevice(\"Zelv\\x1BQMI\")", ESTABLISH},
        {"StartUsernameWithAnEscape",
         [] {
             // The literal is split so that the escape stops at 0x1B; written as one literal, the
             // following 'e' would be read as another hex digit.
             return StartWith(6,
                              "us\x1b"
                              "er");
         },
         START},
        {"StartApnWithATrailingTab", [] { return StartWith(4, "internet\t"); }, START},
        {"SetProtectionPinWithADelete",
         [] {
             // Split for the same reason: written as one literal, "91" would extend the \x7f
             // escape.
             return CmdApi_SetPinProtectionReq(1, true,
                                               "73\x7f"
                                               "91");
         },
         SET_PROTECTION},
        // Transaction ids are 16 bits: 65541 is no id (it is not 5); they run
        // from 1, so 0 names no start either.
        {"AbortAbove65535", [] { return CmdApi_AbortConnectionReq(65541); }, "CmdApi: CmdApi_AbortConnectionReq()"},
        {"Abort0", [] { return CmdApi_AbortConnectionReq(0); }, "CmdApi: CmdApi_AbortConnectionReq()"},
    };
}

class Refused : public LibraryTest, public ::testing::WithParamInterface<Call> {};

// Clearing the capture right before the call limits the check to the refused call's own log lines.
// A false result compares equal to 0, and the start request returns 0 when refused.
TEST_P(Refused, ReturnsFalseAfterItsLogLineAndSendsNothing) {
    Connect();
    const uint32_t before = Modem().TotalRequests();
    m_capture.Clear();
    EXPECT_EQ(GetParam().call(), 0);
    EXPECT_EQ(LibraryLines(m_capture), Lines{GetParam().Expected()});
    // A request sent after it is the first the modem sees.
    ASSERT_TRUE(CmdApi_GetSignalStrengthReq());
    // Once the answer has arrived, the signal request has reached the modem. If the refused call
    // had sent anything, the count would then exceed before + 1.
    ASSERT_TRUE(Events().WaitForMessage(MT_GET_SIGNAL_STRENGTH_RSP));
    EXPECT_EQ(Modem().TotalRequests(), before + 1);
}

// Each case's name becomes its test name, so names must be unique and use only letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(BadArguments, Refused, ::testing::ValuesIn(BadArguments()),
                         [](const ::testing::TestParamInfo<Call>& p) { return std::string(p.param.name); });

class Unregistered : public LibraryTest {
protected:
    // The fixture then starts without a callback, so every export meets an unregistered library.
    bool RegisterAtStart() const override { return false; }
};

// The zero count at the end covers all eleven calls, Establish among them, so an unregistered
// library neither connects nor sends.
TEST_F(Unregistered, EveryRequestIsRefusedAfterItsLogLine) {
    for (const Call& c : ValidRequests()) {
        SCOPED_TRACE(c.name);
        m_capture.Clear();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(LibraryLines(m_capture), Lines{c.Expected()});
    }
    EXPECT_EQ(Modem().TotalRequests(), 0u);
}

// Formats the address as at least eight uppercase hex digits, so null gives "CmdApi:
// CmdApi_Register(00000000)". Sixty-four bytes hold the prefix and the sixteen digits of a 64-bit
// address.
std::string RegisterLine(CmdApiCallback callback) {
    char text[64];
    std::snprintf(text, sizeof text, "CmdApi: CmdApi_Register(%08llX)",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(callback)));
    return text;
}

// Only its address matters: it differs from the recorder's callback, so a second registration can
// be told apart in the log.
void OtherCallback(const CmdApiEvent*) {}

TEST_F(Unregistered, RegisterRefusesNullAndASecondCallbackUntilUnregistered) {
    EXPECT_FALSE(CmdApi_Register(nullptr));
    EXPECT_EQ(LibraryLines(m_capture), Lines{Logged(LogLine(REGISTER), RegisterLine(nullptr))});
    Register();
    m_capture.Clear();
    // The refusal leaves the existing registration in place; the Connect below still needs the
    // recorder's events.
    EXPECT_FALSE(CmdApi_Register(&OtherCallback));
    EXPECT_EQ(LibraryLines(m_capture), Lines{Logged(LogLine(REGISTER), RegisterLine(&OtherCallback))});
    // The first callback still gets the events.
    Connect();

    EXPECT_TRUE(CmdApi_Unregister());
    // Events are cleared so that the second Connect cannot be satisfied by events recorded before
    // the unregistration.
    Events().Clear();
    ASSERT_TRUE(CmdApi_Register(&EventRecorder::Callback));
    Connect();
}

class Accepted : public LibraryTest {};

// Each value sits just inside a limit that BadArguments refuses: a 254-character APN against 255,
// auth 3 against 4, and a padded address against "  " and " NULL ".
TEST_F(Accepted, LimitsAndBlanksThatTheTextFormCarries) {
    Connect();
    const std::string apn254(254, 'a');
    // Surrounding blanks of an address are dropped by the text form's tokenizer.
    const int64_t id = Start({" 10.0.0.1 ", nullptr, nullptr, nullptr, apn254.c_str(), nullptr, nullptr, PASSWORD}, 3);
    EXPECT_GE(id, 1);
    RecordedEvent started;
    ASSERT_TRUE(Events().WaitForMessage(MT_START_CONNECTION_RSP, &started));
    // The modem's result code 0 shows the values arrived and were accepted there, not only in the
    // library.
    EXPECT_EQ(started.raw.u.StartConnectionRsp.ResultCode, 0u);
}

// The 13 bytes are 1 byte of control flags, 2 of transaction id, 2 of message id, 2 of TLV length,
// then TLV 0x10 with a 2-byte length of 3 and its bytes 0, 1 and -90, which is 256 - 90 = 166 =
// 0xA6.
TEST_F(Accepted, EventReportOffSendsTheFlag0AndOneThreshold) {
    Connect();
    EXPECT_TRUE(CmdApi_SetEventReportReq(false, 1, THRESHOLDS));
    ASSERT_TRUE(Events().WaitForMessage(MT_SET_EVENT_REPORT_RSP));
    const std::vector<uint8_t> sdu = Modem().LastRequest();
    ASSERT_EQ(sdu.size(), 13u);
    // Control flags, transaction id (any), message id 2, TLV length 6, TLV 0x10 of 3 bytes: flag 0, count 1, -90.
    EXPECT_EQ(std::vector<uint8_t>(sdu.begin() + 3, sdu.end()),
              (std::vector<uint8_t>{0x02, 0x00, 0x06, 0x00, 0x10, 0x03, 0x00, 0x00, 0x01, 0xA6}));
    // Control flags 0 mark the SDU as a request; the transaction id at bytes 1 and 2 is left
    // unchecked.
    EXPECT_EQ(sdu[0], 0x00);
}

// A null PIN is accepted here, while the text "NULL" is refused. The modem answers with an
// incorrect-PIN error and 2 retries left.
TEST_F(Accepted, VerifyWithoutAPinSendsThePin0) {
    Connect();
    EXPECT_TRUE(CmdApi_VerifyPinReq(2, nullptr));
    RecordedEvent verified;
    ASSERT_TRUE(Events().WaitForMessage(MT_VERIFY_PIN_RSP, &verified));
    EXPECT_EQ(verified.raw.u.VerifyPinRsp.ErrorCode, platform::sim::QMI_ERR_INCORRECT_PIN);
    EXPECT_EQ(verified.raw.u.VerifyPinRsp.VerifyRetriesLeft, 2);
    // TLV 0x01 of 3 bytes: PIN id 2, length 1, the PIN (hidden by the modem).
    const std::vector<uint8_t> sdu = Modem().LastRequest();
    // Skips 7 header bytes (flags 1, transaction id 2, message id 2, length 2). A PIN length of 1
    // shows that a one-character PIN went out even though none was given.
    EXPECT_EQ(std::vector<uint8_t>(sdu.begin() + 7, sdu.end()),
              (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x02, 0x01, '*'}));
}

}  // namespace
