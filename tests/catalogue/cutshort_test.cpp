// SPDX-License-Identifier: MIT
// Received TLVs cut short, through the factory: a TLV whose value is too short
// for its fields counts as not given (its fields keep the values of a TLV never
// received), a counted list keeps the entries read whole and its count says how
// many, a TLV given again replaces the earlier one whole; each damaged TLV costs
// one warning.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/parsingandlogic/dmsgetdevicecapmsg.h"
#include "core/parsingandlogic/dmsgetdevicemfrmsg.h"
#include "core/parsingandlogic/nasgetservingsystemmsg.h"
#include "core/parsingandlogic/nasgetsignalstrengthmsg.h"
#include "core/parsingandlogic/nasseteventreportmsg.h"
#include "core/parsingandlogic/wdsgetprofilelistmsg.h"
#include "core/parsingandlogic/wdsgetprofilesettingsmsg.h"
#include "core/parsingandlogic/wdsstartnetworkinterfacemsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

// A result TLV: type 0x02, length 4 little-endian, then ResultCode and ErrorCode as two 16-bit
// zeros; cases print it as ResultCode 0 and ErrorCode 0.
const Bytes RESULT_OK = {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};

// The fields a reader of each message takes, whether their TLVs came or not.
std::string Start(Message& m) {
    // Each reader prints every field whether or not its TLV came, so a case's expected text shows
    // what a TLV never received leaves behind, such as 65535 for the 16-bit codes and 4294967295
    // for the handle.
    auto& r = dynamic_cast<WDSStartNetworkInterfaceRsp&>(m);
    std::ostringstream os;
    os << "result " << r.ResultCodeTlv.ResultCode << " error " << r.ResultCodeTlv.ErrorCode << " handle "
       << r.PacketDataHandleTlv.PktDataHandle << " reason " << r.CallEndReasonTlv.CallEndReason;
    return os.str();
}

std::string Signal(Message& m) {
    auto& s = dynamic_cast<NASEventReportInd&>(m).SignalStrengthTlv;
    // An absent signal TLV reads as strength -1 and radio 255, as the cases of length 0 and 1
    // expect.
    return "strength " + std::to_string(s.SignalStrength) + " radio " + std::to_string(s.RadioIf);
}

// One template serves both the indication and the response, whose serving-system, capability and
// PLMN TLVs share the same field names.
template <class M>
std::string Serving(const M& m) {
    const auto& s = m.ServingSystemTlv;
    std::ostringstream os;
    // The unary + promotes each uint8_t to int so the stream prints a number rather than a
    // character.
    os << "states " << +s.RegistrationState << ' ' << +s.CsAttachState << ' ' << +s.PsAttachState << ' '
       << +s.RegisteredNetwork << " radio interfaces " << +s.NumRadioIfs << ':';
    // In '255 radio interfaces, two in the TLV', length 7 holds four state bytes, the count 0xFF
    // and the radios 4 and 5; the count becomes 2, and the TLV 0x10 after it is still read, as its
    // print shows.
    for (uint8_t r : s.RadioIfs) os << ' ' << +r;
    const auto& c = m.DataServiceCapTlv;
    os << " capabilities " << +c.NumDataServiceCaps << ':';
    for (uint8_t cap : c.DataServiceCaps) os << ' ' << +cap;
    const auto& p = m.CurrentPlmnTlv;
    // The description is quoted so that an empty one still shows as ''.
    os << " plmn " << p.MobileCountryCode << ' ' << p.MobileNetworkCode << " '" << p.NetworkDesc << "'";
    return os.str();
}
// In 'serving system given twice', the second TLV, with states 2 and the single radio 9, replaces
// the first whole, so neither radio 4 nor 5 remains and no warning is published.
std::string ServingInd(Message& m) { return Serving(dynamic_cast<NASServingSystemInd&>(m)); }
// In '255 radio interfaces, the SDU ending after two', the length bytes 0x04 0x01 read as 260, yet
// only two whole radios follow; the one warning is about the entries, not about the length.
std::string ServingRsp(Message& m) {
    auto& r = dynamic_cast<NASGetServingSystemRsp&>(m);
    return "result " + std::to_string(r.ResultCodeTlv.ResultCode) + " " + Serving(r);
}

// GCC 12 at -O3 (Release) reports an overlapping copy (-Wrestrict) inside
// std::string for "text" + std::to_string(...) appended in a loop: a known false
// positive of its inlining of libstdc++ (GCC bug 105329). Silenced for these
// three functions only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string SignalList(Message& m) {
    const auto& l = dynamic_cast<NASGetSignalStrengthRsp&>(m).SignalStrengthListTlv;
    // In 'a reading cut in half', length 5 holds a 16-bit count of 2 (0x02 0x00) and then a single
    // byte of the first reading, so no entry is whole and the count prints as 0.
    std::string text = "readings " + std::to_string(l.NumSignalStrengthListEntries) + ":";
    for (const auto& e : l.SignalStrengthList)
        text += " " + std::to_string(e.SignalStrength) + "/" + std::to_string(e.RadioIf);
    return text;
}

// In 'a profile name cut', length 11 holds a 16-bit count of 2, then type 0, index 1, name length
// 3 and 'abc', then type 0, index 2 and a name length of 5 with one byte left; only the first
// entry is whole, so the count becomes 1.
std::string ProfileList(Message& m) {
    const auto& l = dynamic_cast<WDSGetProfileListRsp&>(m).ProfileListTlv;
    std::string text = "profiles " + std::to_string(l.NumInstances) + ":";
    for (const auto& e : l.ProfileList) text += " " + std::to_string(e.ProfileIndex) + "=" + e.ProfileName;
    return text;
}

// In 'device capabilities without their count', length 10 covers the two 32-bit rates and both
// capability bytes but not the count byte, so the whole TLV counts as not given.
std::string DeviceCap(Message& m) {
    const auto& d = dynamic_cast<DMSGetDeviceCapRsp&>(m).DeviceCapabilitiesTlv;
    // The scalar fields come first; an absent TLV leaves both rates 0 and both capabilities 255.
    std::string text = "rates " + std::to_string(d.MaxTxChannelRate) + " " + std::to_string(d.MaxRxChannelRate) +
                       " caps " + std::to_string(d.DataServiceCapability) + " " + std::to_string(d.SimCapability) +
                       " radio interfaces " + std::to_string(d.RadioIfCount) + ":";
    for (uint8_t r : d.RadioIfList) text += " " + std::to_string(r);
    return text;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string Manufacturer(Message& m) {
    // The quotes make an empty manufacturer visible in the expected text.
    return "'" + dynamic_cast<DMSGetDeviceMfrRsp&>(m).DeviceManufacturerTlv.DeviceManufacturer + "'";
}

std::string Ipv6Address(Message& m) {
    // Only the number of address groups is compared; a cut TLV leaves none.
    return "groups " +
           std::to_string(dynamic_cast<WDSGetProfileSettingsRsp&>(m).Ipv6AddrPrefTlv.Ipv6AddrPref.groups.size());
}

// Wraps a warning body in the header line and trailing blank line of a published status text.
std::string Warning(const std::string& text) { return "Warning: tlv cut short:\n" + text + "\n\n"; }

struct Case {
    const char* what;
    uint8_t service, flags;
    uint16_t messageId;
    Bytes tlvs;
    // fields turns the parsed message into text and expected holds that text, so one Case type
    // fits every message class.
    std::function<std::string(Message&)> fields;
    std::string expected;
    std::string printed;  // the present TLVs as the message prints them, between the braces
    // The warnings expected, one for each damaged TLV; empty when every TLV came whole.
    std::vector<std::string> warnings;
};

// TLVs are a type byte, a little-endian 16-bit length and the value. In 'start result of one
// byte', 0x02 0x01 0x00 gives the result a length of 1, too short for its two 16-bit codes, so
// both stay 65535; the next TLV, type 0x01 of length 4 with value 2A 00 00 00, still yields handle
// 42. In 'start result whole, its tail cut', length 6 meets an SDU ending after 4 bytes, which
// still hold ResultCode 1 and ErrorCode 14 (0x0E), so those are kept.
const Case CASES[] = {
    // The result TLV counts as not given, the handle TLV after it is read where it begins.
    {"start result of one byte",
     QMI_SERVICE_WDS,
     QMI_MSG_RESPONSE,
     0x0020,
     {0x02, 0x01, 0x00, 0x00, 0x01, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00},
     Start,
     "result 65535 error 65535 handle 42 reason 65535",
     "  PacketDataHandleTlv\n    PktDataHandle 42\n",
     {Warning("Tlv type '0x2' of QMI_WDS_START_NETWORK_INTERFACE_RSP has the length 1, too short for its fields; "
              "it counts as not given.")}},
    {"start result ending with the SDU",
     QMI_SERVICE_WDS,
     QMI_MSG_RESPONSE,
     0x0020,
     {0x02, 0x04, 0x00, 0x00},
     Start,
     "result 65535 error 65535 handle 4294967295 reason 65535",
     "",
     {Warning("Tlv type '0x2' of QMI_WDS_START_NETWORK_INTERFACE_RSP has the length 4, but the message ends after "
              "1 byte of it; it counts as not given.")}},
    {"start handle of two bytes",
     QMI_SERVICE_WDS,
     QMI_MSG_RESPONSE,
     0x0020,
     Concat({RESULT_OK, {0x01, 0x02, 0x00, 0x2A, 0x00}}),
     Start,
     "result 0 error 0 handle 4294967295 reason 65535",
     "  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n",
     {Warning("Tlv type '0x1' of QMI_WDS_START_NETWORK_INTERFACE_RSP has the length 2, too short for its fields; "
              "it counts as not given.")}},
    {"start handle whose length is cut",
     QMI_SERVICE_WDS,
     QMI_MSG_RESPONSE,
     0x0020,
     Concat({RESULT_OK, {0x01, 0x04}}),
     Start,
     "result 0 error 0 handle 4294967295 reason 65535",
     "  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n",
     {Warning("Tlv type '0x1' of QMI_WDS_START_NETWORK_INTERFACE_RSP ends before its length; it counts as not "
              "given.")}},
    // Its fields are whole: only the bytes after them are missing.
    {"start result whole, its tail cut",
     QMI_SERVICE_WDS,
     QMI_MSG_RESPONSE,
     0x0020,
     {0x02, 0x06, 0x00, 0x01, 0x00, 0x0E, 0x00},
     Start,
     "result 1 error 14 handle 4294967295 reason 65535",
     "  ResultCodeTlv\n    ResultCode 1\n    ErrorCode 14\n",
     {Warning("Tlv type '0x2' of QMI_WDS_START_NETWORK_INTERFACE_RSP has the length 6, but the message ends after "
              "4 bytes of it; its fields are read from those.")}},
    // A result given again replaces the first, even when it is cut short.
    {"start result whole, then cut",
     QMI_SERVICE_WDS,
     QMI_MSG_RESPONSE,
     0x0020,
     Concat({RESULT_OK, {0x02, 0x01, 0x00, 0x00}}),
     Start,
     "result 65535 error 65535 handle 4294967295 reason 65535",
     "",
     {Warning("Tlv type '0x2' of QMI_WDS_START_NETWORK_INTERFACE_RSP has the length 1, too short for its fields; "
              "it counts as not given.")}},
    {"signal of length 0",
     QMI_SERVICE_NAS,
     QMI_MSG_INDICATION,
     0x0002,
     {0x10, 0x00, 0x00},
     Signal,
     "strength -1 radio 255",
     "",
     {Warning("Tlv type '0x10' of QMI_NAS_EVENT_REPORT_IND has the length 0, too short for its fields; it counts as "
              "not given.")}},
    {"signal of length 1",
     QMI_SERVICE_NAS,
     QMI_MSG_INDICATION,
     0x0002,
     {0x10, 0x01, 0x00, 0xAA},
     Signal,
     "strength -1 radio 255",
     "",
     {Warning("Tlv type '0x10' of QMI_NAS_EVENT_REPORT_IND has the length 1, too short for its fields; it counts as "
              "not given.")}},
    {"serving system of three bytes",
     QMI_SERVICE_NAS,
     QMI_MSG_INDICATION,
     0x0024,
     {0x01, 0x03, 0x00, 0x01, 0x01, 0x01},
     ServingInd,
     "states 255 255 255 255 radio interfaces 0: capabilities 0: plmn 65535 65535 ''",
     "",
     {Warning("Tlv type '0x1' of QMI_NAS_GET_SERVING_SYSTEM_IND has the length 3, too short for its fields; it "
              "counts as not given.")}},
    {"255 radio interfaces, two in the TLV",
     QMI_SERVICE_NAS,
     QMI_MSG_INDICATION,
     0x0024,
     {0x01, 0x07, 0x00, 0x01, 0x01, 0x01, 0x01, 0xFF, 0x04, 0x05, 0x10, 0x01, 0x00, 0x00},
     ServingInd,
     "states 1 1 1 1 radio interfaces 2: 4 5 capabilities 0: plmn 65535 65535 ''",
     "  ServingSystemTlv \n    RegistrationState 1\n    CsAttachState 1\n    PsAttachState 1\n"
     "    RegisteredNetwork 1\n    NumRadioIfs 2\n    RadioIf 4\n    RadioIf 5\n"
     "  RoamingIndicatorTlv \n    RoamingIndicator 0\n",
     {Warning("Tlv type '0x1' of QMI_NAS_GET_SERVING_SYSTEM_IND holds 2 whole entries of the 255 its count gives; "
              "the count is taken as 2.")}},
    {"255 radio interfaces, the SDU ending after two",
     QMI_SERVICE_NAS,
     QMI_MSG_RESPONSE,
     0x0024,
     Concat({RESULT_OK, {0x01, 0x04, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0x04, 0x05}}),
     ServingRsp,
     "result 0 states 1 1 1 1 radio interfaces 2: 4 5 capabilities 0: plmn 65535 65535 ''",
     "  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n"
     "  ServingSystemTlv \n    RegistrationState 1\n    CsAttachState 1\n    PsAttachState 1\n"
     "    RegisteredNetwork 1\n    NumRadioIfs 2\n    RadioIf 4\n    RadioIf 5\n",
     {Warning("Tlv type '0x1' of QMI_NAS_GET_SERVING_SYSTEM_RSP holds 2 whole entries of the 255 its count gives; "
              "the count is taken as 2.")}},
    {"serving system given twice",
     QMI_SERVICE_NAS,
     QMI_MSG_INDICATION,
     0x0024,
     {0x01, 0x07, 0x00, 0x01, 0x01, 0x01, 0x01, 0x02, 0x04, 0x05, 0x01, 0x06, 0x00, 0x02, 0x02, 0x02, 0x02, 0x01, 0x09},
     ServingInd,
     "states 2 2 2 2 radio interfaces 1: 9 capabilities 0: plmn 65535 65535 ''",
     "  ServingSystemTlv \n    RegistrationState 2\n    CsAttachState 2\n    PsAttachState 2\n"
     "    RegisteredNetwork 2\n    NumRadioIfs 1\n    RadioIf 9\n",
     {}},
    {"capabilities, the SDU ending after two of three",
     QMI_SERVICE_NAS,
     QMI_MSG_INDICATION,
     0x0024,
     {0x11, 0x04, 0x00, 0x03, 0x01, 0x02},
     ServingInd,
     "states 255 255 255 255 radio interfaces 0: capabilities 2: 1 2 plmn 65535 65535 ''",
     "  DataServiceCapTlv \n    NumDataServiceCaps 2\n    DataServiceCap 1\n    DataServiceCap 2\n",
     {Warning("Tlv type '0x11' of QMI_NAS_GET_SERVING_SYSTEM_IND holds 2 whole entries of the 3 its count gives; "
              "the count is taken as 2.")}},
    // The description's length byte promises 4 bytes, the TLV holds 2.
    {"PLMN description cut",
     QMI_SERVICE_NAS,
     QMI_MSG_INDICATION,
     0x0024,
     {0x12, 0x07, 0x00, 0x36, 0x01, 0x0A, 0x00, 0x04, 0x61, 0x62},
     ServingInd,
     "states 255 255 255 255 radio interfaces 0: capabilities 0: plmn 65535 65535 ''",
     "",
     {Warning("Tlv type '0x12' of QMI_NAS_GET_SERVING_SYSTEM_IND has the length 7, too short for its fields; it "
              "counts as not given.")}},
    {"a reading cut in half",
     QMI_SERVICE_NAS,
     QMI_MSG_RESPONSE,
     0x0020,
     {0x10, 0x05, 0x00, 0x02, 0x00, 0xB5},
     SignalList,
     "readings 0:",
     "  SignalStrengthListTlv \n    NumSignalStrengthListEntries 0\n",
     {Warning("Tlv type '0x10' of QMI_NAS_GET_SIGNAL_STRENGTH_RSP holds 0 whole entries of the 2 its count gives; "
              "the count is taken as 0.")}},
    {"a profile name cut",
     QMI_SERVICE_WDS,
     QMI_MSG_RESPONSE,
     0x002A,
     {0x01, 0x0B, 0x00, 0x02, 0x00, 0x01, 0x03, 'a', 'b', 'c', 0x00, 0x02, 0x05, 'x'},
     ProfileList,
     "profiles 1: 1=abc",
     "  ProfileListTlv\n    NumInstances 1\n    ProfileType 0\n    ProfileIndex 1\n    ProfileNameLen 3\n"
     "    ProfileName abc\n",
     {Warning("Tlv type '0x1' of QMI_WDS_GET_PROFILE_LIST_RSP holds 1 whole entry of the 2 its count gives; the "
              "count is taken as 1.")}},
    {"device capabilities without their count",
     QMI_SERVICE_DMS,
     QMI_MSG_RESPONSE,
     0x0020,
     {0x01, 0x0A, 0x00, 0x00, 0xE1, 0xF5, 0x05, 0x00, 0x2D, 0x31, 0x01, 0x02, 0x01},
     DeviceCap,
     "rates 0 0 caps 255 255 radio interfaces 0:",
     "",
     {Warning("Tlv type '0x1' of QMI_DMS_GET_DEVICE_CAP_RSP has the length 10, too short for its fields; it counts "
              "as not given.")}},
    // A string fills its TLV: it is whole only with every byte of the length.
    {"manufacturer cut",
     QMI_SERVICE_DMS,
     QMI_MSG_RESPONSE,
     0x0021,
     Concat({RESULT_OK, {0x01, 0x06, 0x00, 'a', 'b'}}),
     Manufacturer,
     "''",
     "  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n",
     {Warning("Tlv type '0x1' of QMI_DMS_GET_DEVICE_MFR_RSP has the length 6, but the message ends after 2 bytes of "
              "it; it counts as not given.")}},
    {"IPv6 address cut",
     QMI_SERVICE_WDS,
     QMI_MSG_RESPONSE,
     0x002B,
     {0x22, 0x10, 0x00, 0x01, 0x20, 0x0D, 0xB8, 0x00, 0x00},
     Ipv6Address,
     "groups 0",
     "",
     {Warning("Tlv type '0x22' of QMI_WDS_GET_PROFILE_SETTINGS_RSP has the length 16, but the message ends after 6 "
              "bytes of it; it counts as not given.")}},
};

// The message's print without its name line and braces.
std::string Body(Message& m) {
    // Takes the text between the first '{\n' and the last '}\n', the +2 skipping the opening brace
    // and its newline; if either is missing the whole print is returned, so a mismatch shows it in
    // full.
    const std::string printed = Printed(m);
    const size_t open = printed.find("{\n");
    const size_t close = printed.rfind("}\n");
    return open == std::string::npos || close == std::string::npos ? printed
                                                                   : printed.substr(open + 2, close - open - 2);
}

}  // namespace

TEST(CutShort, DamagedTlvsThroughTheFactory) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case keeps one case's warnings out of the next.
        NoticeCapture capture;
        auto m = Receive(c.service, ReceivedSdu(c.flags, c.messageId, c.tlvs));
        ASSERT_TRUE(m);
        EXPECT_EQ(c.fields(*m), c.expected);
        EXPECT_EQ(Body(*m), c.printed);
        // The whole list is compared, so any extra warning for the same TLV, such as one per
        // missing entry, would not match.
        EXPECT_EQ(capture.StatusTexts(), c.warnings);
    }
}
