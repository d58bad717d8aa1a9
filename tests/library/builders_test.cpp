// SPDX-License-Identifier: MIT
// The text forms the exports hand to the message manager, whole.
#include <gtest/gtest.h>

#include <string>

#include "library/requestbuilders.h"

namespace {

// One case: name labels the test, text is built when the cases are instantiated, and expected is
// the exact string it must equal.
struct BuilderCase {
    const char* name;
    std::string text;
    std::string expected;
};

// Lets gtest print a case by its name alone instead of dumping the struct's bytes.
void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.name; }

class RequestBuilders : public ::testing::TestWithParam<BuilderCase> {};

// Compares whole strings, so a stray space or a missing or extra final newline fails the case.
TEST_P(RequestBuilders, WriteTheWholeText) { EXPECT_EQ(GetParam().text, GetParam().expected); }

// Used with count 2 for both thresholds, and as THRESHOLDS + 1 with count 1 for only -80.
const int8_t THRESHOLDS[] = {-106, -80};
// -128 is the lowest int8_t value and must print signed.
const int8_t LOWEST[] = {-128};

// The cases pin these rules: requests without fields end with {} and a newline, the others end at
// the closing brace; TxId prints the full 32-bit value; any non-zero report flag prints 1; start
// fields come in one fixed order and AuthPref 0 is left out; APN, user name and password lose
// surrounding spaces and control characters such as tab, backspace and newline, and print NULL
// when nothing is left, while the DNS texts keep their spaces; a null or empty PIN prints 0 and a
// PIN is never trimmed. The lambda names each test by its case name.
INSTANTIATE_TEST_SUITE_P(
    Texts, RequestBuilders,
    ::testing::Values(
        BuilderCase{"Abort", Build_WDSAbortReq(258), "QMI_WDS_ABORT_REQ\n{\n  TxId 258\n}"},
        BuilderCase{"AbortIdAbove65535", Build_WDSAbortReq(4294967295u), "QMI_WDS_ABORT_REQ\n{\n  TxId 4294967295\n}"},
        BuilderCase{"Stop", Build_WDSStopNetworkInterfaceReq(4097),
                    "QMI_WDS_STOP_NETWORK_INTERFACE_REQ\n{\n  PktDataHandle 4097\n}"},
        BuilderCase{"SignalStrength", Build_NASGetSignalStrengthReq(), "QMI_NAS_GET_SIGNAL_STRENGTH_REQ\n{}\n"},
        BuilderCase{"ServingSystem", Build_NASGetServingSystemReq(), "QMI_NAS_GET_SERVING_SYSTEM_REQ\n{}\n"},
        BuilderCase{"PinStatus", Build_DMSUimGetPinStatusReq(), "QMI_DMS_UIM_GET_PIN_STATUS_REQ\n{}\n"},
        BuilderCase{"EventReport", Build_NASSetEventReportReq(1, 2, THRESHOLDS),
                    "QMI_NAS_SET_EVENT_REPORT_REQ\n{\n  ReportSigStrength 1\n  SignalStrengthThreshold -106\n"
                    "  SignalStrengthThreshold -80\n}"},
        BuilderCase{"EventReportAnyNonZeroFlagIsOne", Build_NASSetEventReportReq(0x80, 1, LOWEST),
                    "QMI_NAS_SET_EVENT_REPORT_REQ\n{\n  ReportSigStrength 1\n  SignalStrengthThreshold -128\n}"},
        BuilderCase{"EventReportOff", Build_NASSetEventReportReq(0, 1, THRESHOLDS + 1),
                    "QMI_NAS_SET_EVENT_REPORT_REQ\n{\n  ReportSigStrength 0\n  SignalStrengthThreshold -80\n}"},
        BuilderCase{
            "StartWithNothing",
            Build_WDSStartNetworkInterfaceReq({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
                                              0),
            "QMI_WDS_START_NETWORK_INTERFACE_REQ\n{\n}"},
        BuilderCase{"StartApnTrimmedAndAuth",
                    Build_WDSStartNetworkInterfaceReq(
                        {nullptr, nullptr, nullptr, nullptr, " internet ", nullptr, nullptr, nullptr}, 2),
                    "QMI_WDS_START_NETWORK_INTERFACE_REQ\n{\n  ApnName internet\n  AuthPref 2\n}"},
        BuilderCase{"StartEverythingInOrder",
                    Build_WDSStartNetworkInterfaceReq({" 10.0.0.1", "10.0.0.2 ", "10.0.0.3", "10.0.0.4",
                                                       "\t\bapn\v\r\n", "192.168.1.7", " user ", "pw"},
                                                      3),
                    "QMI_WDS_START_NETWORK_INTERFACE_REQ\n{\n  PrimaryDnsPref  10.0.0.1\n"
                    "  SecondaryDnsPref 10.0.0.2 \n  PrimaryNbnsPref 10.0.0.3\n  SecondaryNbnsPref 10.0.0.4\n"
                    "  ApnName apn\n  Ipv4AddrPref 192.168.1.7\n  AuthPref 3\n  Username user\n  Password pw\n}"},
        BuilderCase{
            "StartBlankTextsAreNull",
            Build_WDSStartNetworkInterfaceReq({nullptr, nullptr, nullptr, nullptr, " \t ", nullptr, "", "\t"}, 0),
            "QMI_WDS_START_NETWORK_INTERFACE_REQ\n{\n  ApnName NULL\n  Username NULL\n  Password NULL\n}"},
        BuilderCase{"SetProtection", Build_DMSUimSetPinProtectionReq(1, 1, "1234"),
                    "QMI_DMS_UIM_SET_PIN_PROTECTION_REQ\n{\n  PinId 1\n  ProtectionSetting 1\n  PinValue 1234\n}"},
        BuilderCase{"SetProtectionOffNullPin", Build_DMSUimSetPinProtectionReq(2, 0, nullptr),
                    "QMI_DMS_UIM_SET_PIN_PROTECTION_REQ\n{\n  PinId 2\n  ProtectionSetting 0\n  PinValue 0\n}"},
        BuilderCase{"VerifyEmptyPin", Build_DMSUimVerifyPinReq(2, ""),
                    "QMI_DMS_UIM_VERIFY_PIN_REQ\n{\n  PinId 2\n  PinValue 0\n}"},
        BuilderCase{"VerifyPinNeverTrimmed", Build_DMSUimVerifyPinReq(1, "12 "),
                    "QMI_DMS_UIM_VERIFY_PIN_REQ\n{\n  PinId 1\n  PinValue 12 \n}"}),
    [](const ::testing::TestParamInfo<BuilderCase>& p) { return std::string(p.param.name); });

}  // namespace
