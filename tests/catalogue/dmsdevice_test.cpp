// SPDX-License-Identifier: MIT
// The DMS messages no command sends: event report, device capabilities,
// identity queries, power state.
#include <gtest/gtest.h>

#include "core/parsingandlogic/dmsgetdevicecapmsg.h"
#include "core/parsingandlogic/dmsgetdevicemfrmsg.h"
#include "core/parsingandlogic/dmsgetdevicemodelidmsg.h"
#include "core/parsingandlogic/dmsgetdevicerevidmsg.h"
#include "core/parsingandlogic/dmsgetdeviceserialnumbersmsg.h"
#include "core/parsingandlogic/dmsgetmsisdnmsg.h"
#include "core/parsingandlogic/dmsgetpowerstatemsg.h"
#include "core/parsingandlogic/dmsseteventreportmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

// Every request refusal begins with this line, and its reason follows on the next.
const std::string BUILD = "Warning: unable to build message:\n";
const char* SET_EVENT_REPORT = "QMI_DMS_SET_EVENT_REPORT_REQ";
const Bytes RESULT_OK = {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
// How RESULT_OK prints between a message's braces: two spaces before the TLV name, four before
// each field.
const std::string RESULT_OK_PRINTED = "  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n";

// The warning of a TLV cut short by the end of the SDU.
std::string CutByTheEnd(const std::string& tlv) {
    // tlv is the text after 'Tlv type ', naming the type, the message and how the SDU cut it; the
    // helper adds the closing clause.
    return "Warning: tlv cut short:\nTlv type " + tlv + "; it counts as not given.\n\n";
}

// Published when a TLV type is not one of the message's own; parsing goes on, and the TLVs after
// it are still read, as the cases below show.
std::string UnknownTlv(const char* type) {
    return std::string("Warning: unknown tlv found:\nUnknown tlv type '") + type + "' found.\n\n";
}

TRCPointer<Message> ReceiveDms(uint8_t controlFlags, uint16_t messageId, const Bytes& tlvs) {
    return Receive(QMI_SERVICE_DMS, ReceivedSdu(controlFlags, messageId, tlvs));
}

// The first status text published while building the request (empty when it builds).
std::string RefusalOf(const char* name, const std::string& attributes) {
    // The capture is made before building so it holds whatever the builder publishes when it
    // refuses.
    NoticeCapture capture;
    if (BuildRequest(name, attributes)) return "";
    const auto texts = capture.StatusTexts();
    // '(no warning)' tells a silent refusal apart from a successful build, which returns an empty
    // string.
    return texts.empty() ? "(no warning)" : texts.front();
}

}  // namespace

TEST(DmsDevice, RequestsWithoutAttributesPackTheHeaderOnly) {
    struct Case {
        const char* name;
        uint16_t messageId;
    };
    // Each query request takes no attributes, so its SDU is the request header alone, with a TLV
    // length of 0.
    const Case cases[] = {
        {"QMI_DMS_GET_DEVICE_CAP_REQ", 0x0020},      {"QMI_DMS_GET_DEVICE_MFR_REQ", 0x0021},
        {"QMI_DMS_GET_DEVICE_MODEL_ID_REQ", 0x0022}, {"QMI_DMS_GET_DEVICE_REV_ID_REQ", 0x0023},
        {"QMI_DMS_GET_MSISDN_REQ", 0x0024},          {"QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ", 0x0025},
        {"QMI_DMS_GET_POWER_STATE_REQ", 0x0026},
    };
    for (const Case& c : cases) {
        auto m = BuildRequest(c.name, "");
        ASSERT_TRUE(m) << c.name;
        // The transaction id is taken from the built message, so the expected header matches
        // whatever id it was given.
        EXPECT_EQ(SduOf(*m), RequestHeader(m->GetTransactionId(), c.messageId, 0)) << c.name;
        // A request with no TLVs prints its braces on one line.
        EXPECT_EQ(Printed(*m), std::string(c.name) + "\n{}\n\n");
        // These requests define no attributes, so any attribute name is unknown to them.
        EXPECT_EQ(RefusalOf(c.name, "Imei 1"), BUILD + "Unknown attribute 'Imei' found.\n\n") << c.name;
    }
}

TEST(DmsSetEventReport, WireForms) {
    struct Case {
        const char* attributes;
        Bytes tlvs;
    };
    // TLVs come out in type order, 0x10 for PowerStateReportMode, 0x11 for both battery limits,
    // 0x12 for ReportPinState, whatever the order of the attributes. In the last case 0x101
    // becomes the byte 0x01, -1 becomes 0xFF and 0100 becomes 0x40, so values are read as C
    // integer literals, octal included, and keep their low byte.
    const Case cases[] = {
        {"", {}},
        {"PowerStateReportMode 1", {0x10, 0x01, 0x00, 0x01}},
        {"ReportPinState 1 PowerStateReportMode 1", {0x10, 0x01, 0x00, 0x01, 0x12, 0x01, 0x00, 0x01}},
        {"BatteryLvlLowerLimit 10 BatteryLvlUpperLimit 90", {0x11, 0x02, 0x00, 0x0A, 0x5A}},
        {"ReportPinState 0x101 BatteryLvlLowerLimit -1 BatteryLvlUpperLimit 0100 PowerStateReportMode 0",
         {0x10, 0x01, 0x00, 0x00, 0x11, 0x02, 0x00, 0xFF, 0x40, 0x12, 0x01, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        auto m = BuildRequest(SET_EVENT_REPORT, c.attributes);
        ASSERT_TRUE(m) << c.attributes;
        // GetLength counts the TLV bytes only, not the header, and the header carries the same
        // number.
        EXPECT_EQ(m->GetLength(), c.tlvs.size()) << c.attributes;
        EXPECT_EQ(SduOf(*m), Concat({RequestHeader(m->GetTransactionId(), 0x0001, m->GetLength()), c.tlvs}))
            << c.attributes;
    }
}

TEST(DmsSetEventReport, Refusals) {
    // BatteryLvlUpperLimit may only come directly after BatteryLvlLowerLimit; the line after this
    // says what came before it, what came instead, or that the string ended.
    const std::string upperAfterLower = BUILD +
                                        "Expected attribute 'BatteryLvlUpperLimit' to follow attribute "
                                        "'BatteryLvlLowerLimit'.\n";
    struct Case {
        const char* attributes;
        std::string warning;
    };
    // A second pair of limits is refused as a repeated lower limit, while a lone second upper
    // limit is refused as out of place; ReportPowerState is a printed field label, not an
    // attribute name.
    const Case cases[] = {
        {"BatteryLvlUpperLimit 90", upperAfterLower + "Previous attribute was ''.\n\n"},
        {"ReportPinState 1 BatteryLvlUpperLimit 90", upperAfterLower + "Previous attribute was 'ReportPinState'.\n\n"},
        {"BatteryLvlLowerLimit 10 ReportPinState 1", upperAfterLower + "Attribute found was 'ReportPinState'.\n\n"},
        {"BatteryLvlLowerLimit 10", upperAfterLower + "Reached end of message string.\n\n"},
        {"BatteryLvlLowerLimit 10 BatteryLvlUpperLimit 90 BatteryLvlUpperLimit 95",
         upperAfterLower + "Previous attribute was 'BatteryLvlUpperLimit'.\n\n"},
        {"BatteryLvlLowerLimit 10 BatteryLvlUpperLimit 90 BatteryLvlLowerLimit 20 BatteryLvlUpperLimit 80",
         BUILD + "Attribute 'BatteryLvlLowerLimit' is given more than once.\n\n"},
        {"PowerStateReportMode 1 PowerStateReportMode 1",
         BUILD + "Attribute 'PowerStateReportMode' is given more than once.\n\n"},
        {"ReportPinState yes", BUILD + "Attribute 'ReportPinState' has the value 'yes', which is not an integer.\n\n"},
        {"ReportPowerState 1", BUILD + "Unknown attribute 'ReportPowerState' found.\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(RefusalOf(SET_EVENT_REPORT, c.attributes), c.warning) << c.attributes;
}

TEST(DmsSetEventReport, PrintAndResponse) {
    auto m = BuildRequest(SET_EVENT_REPORT,
                          "ReportPinState 1 BatteryLvlLowerLimit 10 BatteryLvlUpperLimit 90 "
                          "PowerStateReportMode 2");
    ASSERT_TRUE(m);
    // The print orders TLVs by type, not by attribute order, and labels the PowerStateReportMode
    // value as ReportPowerState.
    EXPECT_EQ(Printed(*m),
              "QMI_DMS_SET_EVENT_REPORT_REQ\n{\n"
              "  PowerStateReportingTlv\n    ReportPowerState 2\n"
              "  BatteryLvlReportLimitsTlv\n    BatteryLvlLowerLimit 10\n    BatteryLvlUpperLimit 90\n"
              "  PinStateReportingTlv\n    ReportPinState 1\n"
              "}\n\n");

    // The result TLV gives ResultCode 1 and ErrorCode 0x0011, printed as 17; the response's name
    // prints ending in _RESP.
    auto rsp = ReceiveDms(QMI_MSG_RESPONSE, 0x0001, {0x02, 0x04, 0x00, 0x01, 0x00, 0x11, 0x00});
    ASSERT_TRUE(rsp);
    EXPECT_EQ(As<DMSSetEventReportRsp>(rsp).ResultCodeTlv.ResultCode, 1);
    EXPECT_EQ(Printed(*rsp),
              "QMI_DMS_SET_EVENT_REPORT_RESP\n{\n  ResultCodeTlv\n    ResultCode 1\n    ErrorCode 17\n}\n\n");
}

TEST(DmsEventReport, Indication) {
    // Type 0x10 carries power status and battery level; 0x11 and 0x12 each carry a status and two
    // retry counts, for PIN1 and PIN2.
    const Bytes power = {0x10, 0x02, 0x00, 0x01, 0x50};
    const Bytes pin1 = {0x11, 0x03, 0x00, 0x02, 0x03, 0x0A};
    const Bytes pin2 = {0x12, 0x03, 0x00, 0x03, 0x02, 0x09};
    struct Case {
        const char* what;
        Bytes tlvs;
        bool power, pin1, pin2;
        uint8_t values[8];  // power status, battery, PIN1 three, PIN2 three
        std::vector<std::string> warnings;
    };
    // Every value of a TLV not given reads as 0xFF. 'all three' passes the TLVs out of type order
    // and each is still found; in 'with a result TLV' the indication treats type 0x02 as unknown
    // yet reads the PIN1 TLV after it; 'PIN2 cut short' has length 3 with one byte present, so
    // that TLV counts as not given.
    const Case cases[] = {
        {"power state alone", power, true, false, false, {1, 80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {}},
        {"all three", Concat({pin2, power, pin1}), true, true, true, {1, 80, 2, 3, 10, 3, 2, 9}, {}},
        {"with a result TLV",
         Concat({RESULT_OK, pin1}),
         false,
         true,
         false,
         {0xFF, 0xFF, 2, 3, 10, 0xFF, 0xFF, 0xFF},
         {UnknownTlv("0x2")}},
        {"PIN2 cut short",
         {0x12, 0x03, 0x00, 0x03},
         false,
         false,
         false,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {CutByTheEnd("'0x12' of QMI_DMS_EVENT_REPORT_IND has the length 3, but the message ends after 1 byte of it")}},
        {"nothing", {}, false, false, false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        auto m = ReceiveDms(QMI_MSG_INDICATION, 0x0001, c.tlvs);
        ASSERT_TRUE(m) << c.what;
        auto& ind = As<DMSEventReportInd>(m);
        EXPECT_EQ(ind.IsPowerState(), c.power) << c.what;
        EXPECT_EQ(ind.IsPin1Status(), c.pin1) << c.what;
        EXPECT_EQ(ind.IsPin2Status(), c.pin2) << c.what;
        // The eight getters in the order of values, so one comparison covers every field.
        const uint8_t got[8] = {ind.GetPowerStatus(),
                                ind.GetBatteryLvl(),
                                ind.GetPin1Status(),
                                ind.GetPin1VerifyRetriesLeft(),
                                ind.GetPin1UnblockRetriesLeft(),
                                ind.GetPin2Status(),
                                ind.GetPin2VerifyRetriesLeft(),
                                ind.GetPin2UnblockRetriesLeft()};
        EXPECT_EQ(Bytes(got, got + 8), Bytes(c.values, c.values + 8)) << c.what;
        EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.what;
    }
    // The print follows type order, power first, although PIN2 came first in the SDU.
    auto m = ReceiveDms(QMI_MSG_INDICATION, 0x0001, Concat({pin2, power, pin1}));
    EXPECT_EQ(Printed(*m),
              "QMI_DMS_EVENT_REPORT_IND\n{\n"
              "  PowerStateTlv\n    PowerStatus 1\n    BatteryLvl 80\n"
              "  Pin1StatusTlv\n    Pin1Status 2\n    Pin1VerifyRetriesLeft 3\n    Pin1UnblockRetriesLeft 10\n"
              "  Pin2StatusTlv\n    Pin2Status 3\n    Pin2VerifyRetriesLeft 2\n    Pin2UnblockRetriesLeft 9\n"
              "}\n\n");
}

TEST(DmsDeviceCap, Response) {
    const Bytes rates = {0x00, 0xE1, 0xF5, 0x05, 0x00, 0x2D, 0x31, 0x01};  // 100000000, 20000000
    struct Case {
        const char* what;
        Bytes tlvs;
        std::string printed;
        Bytes list;
        std::vector<std::string> warnings;
    };
    // The TLV 0x01 value holds the two 32-bit rates, DataServiceCapability, SimCapability, a
    // radio-interface count and that many one-byte codes: length 0x0B, 11, fits the count 0 of the
    // first case, and 0x0E, 14, fits the three codes of the second. In 'cut off after the count'
    // the SDU ends after the count 3, so the fixed fields are kept and only the list is lost. In
    // the last case the second TLV replaces the first whole, and its rates FF FF FF FF and FE FF
    // FF FF print as -1 and -2.
    const Case cases[] = {
        {"no radio interface",
         Concat({RESULT_OK, {0x01, 0x0B, 0x00}, rates, {0x02, 0x01, 0x00}}),
         RESULT_OK_PRINTED + "  DeviceCapabilitiesTlv\n    MaxTxChannelRate 100000000\n    MaxRxChannelRate 20000000\n"
                             "    DataServiceCapability 2\n    SimCapability 1\n",
         {},
         {}},
        {"three radio interfaces",
         Concat({{0x01, 0x0E, 0x00}, rates, {0x04, 0x02, 0x03, 0x04, 0x05, 0x08}, RESULT_OK}),
         RESULT_OK_PRINTED + "  DeviceCapabilitiesTlv\n    MaxTxChannelRate 100000000\n    MaxRxChannelRate 20000000\n"
                             "    DataServiceCapability 4\n    SimCapability 2\n"
                             "    RadioIf 4\n    RadioIf 5\n    RadioIf 8\n",
         {4, 5, 8},
         {}},
        {"result only", RESULT_OK, RESULT_OK_PRINTED, {}, {}},
        // The list keeps the codes read whole (none), with one warning.
        {"cut off after the count",
         Concat({{0x01, 0x0E, 0x00}, rates, {0x00, 0x00, 0x03}}),
         "  DeviceCapabilitiesTlv\n    MaxTxChannelRate 100000000\n    MaxRxChannelRate 20000000\n"
         "    DataServiceCapability 0\n    SimCapability 0\n",
         {},
         {"Warning: tlv cut short:\nTlv type '0x1' of QMI_DMS_GET_DEVICE_CAP_RSP holds 0 whole entries of the 3 its "
          "count gives; the count is taken as 0.\n\n"}},
        {"a second TLV replaces the first",
         {0x01, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0x04, 0x05,
          0x01, 0x0C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x03, 0x04, 0x01, 0x08},
         "  DeviceCapabilitiesTlv\n    MaxTxChannelRate -1\n    MaxRxChannelRate -2\n"
         "    DataServiceCapability 3\n    SimCapability 4\n    RadioIf 8\n",
         {8},
         {}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        auto m = ReceiveDms(QMI_MSG_RESPONSE, 0x0020, c.tlvs);
        ASSERT_TRUE(m) << c.what;
        EXPECT_EQ(Printed(*m), "QMI_DMS_GET_DEVICE_CAP_RESP\n{\n" + c.printed + "}\n\n") << c.what;
        EXPECT_EQ(As<DMSGetDeviceCapRsp>(m).DeviceCapabilitiesTlv.RadioIfList, c.list) << c.what;
        EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.what;
    }
    // Without the TLV, its type reads 0xFF, the rates 0 and both capabilities 0xFF, and the print
    // leaves it out, as 'result only' shows.
    auto absent = ReceiveDms(QMI_MSG_RESPONSE, 0x0020, RESULT_OK);
    const auto& tlv = As<DMSGetDeviceCapRsp>(absent).DeviceCapabilitiesTlv;
    EXPECT_EQ(tlv.type, 0xFF);
    EXPECT_EQ(tlv.MaxTxChannelRate, 0);
    EXPECT_EQ(tlv.MaxRxChannelRate, 0);
    EXPECT_EQ(tlv.DataServiceCapability, 0xFF);
    EXPECT_EQ(tlv.SimCapability, 0xFF);
}

TEST(DmsIdentity, OneStringResponses) {
    using Text = const std::string& (*)(Message&);
    struct Case {
        uint16_t messageId;
        const char* title;
        const char* labels;
        // A plain function pointer: the lambdas below capture nothing, so each converts to it.
        Text text;
    };
    const Case cases[] = {
        {0x0021, "QMI_DMS_GET_DEVICE_MFR_RESP", "  DeviceManufacturerTlv\n    DeviceManufacturer ",
         [](Message& m) -> const std::string& {
             return dynamic_cast<DMSGetDeviceMfrRsp&>(m).DeviceManufacturerTlv.DeviceManufacturer;
         }},
        {0x0022, "QMI_DMS_GET_DEVICE_MODEL_ID_RESP", "  DeviceModelTlv\n    DeviceModelId ",
         [](Message& m) -> const std::string& {
             return dynamic_cast<DMSGetDeviceModelIdRsp&>(m).DeviceModelTlv.DeviceModelId;
         }},
        {0x0023, "QMI_DMS_GET_DEVICE_REV_ID_RESP", "  DeviceRevisionTlv\n    DeviceRevId ",
         [](Message& m) -> const std::string& {
             return dynamic_cast<DMSGetDeviceRevIdRsp&>(m).DeviceRevisionTlv.DeviceRevId;
         }},
        {0x0024, "QMI_DMS_GET_MSISDN_RESP", "  VoiceNumberTlv\n    VoiceNumber ",
         [](Message& m) -> const std::string& { return dynamic_cast<DMSGetMsisdnRsp&>(m).VoiceNumberTlv.VoiceNumber; }},
    };
    struct Value {
        Bytes tlv;
        std::string text;
        bool present;
        std::vector<std::string> cuts;  // the warnings' text after the message name
    };
    // Each value is tried in every message. A present but empty string still counts as given and
    // prints its label; zero bytes inside are kept, giving a string of length 4; a length of 6
    // with 2 bytes left, or a length whose second byte is missing, drops the TLV.
    const Value values[] = {
        {{0x01, 0x05, 0x00, 'Z', 'e', 'l', ' ', '1'}, "Zel 1", true, {}},
        {{0x01, 0x00, 0x00}, "", true, {}},
        {{0x01, 0x04, 0x00, 'a', 0x00, 'b', 0x00}, std::string("a\0b\0", 4), true, {}},
        {{0x01, 0x06, 0x00, 'a', 'b'},
         "",
         false,
         {" has the length 6, but the message ends after 2 bytes of it; it counts as not given.\n\n"}},
        {{0x01, 0x06}, "", false, {" ends before its length; it counts as not given.\n\n"}},
    };
    for (const Case& c : cases) {
        for (const Value& v : values) {
            NoticeCapture capture;
            auto m = ReceiveDms(QMI_MSG_RESPONSE, c.messageId, Concat({RESULT_OK, v.tlv}));
            ASSERT_TRUE(m) << c.title;
            EXPECT_EQ(c.text(*m), v.text) << c.title;
            // The label line appears only when the TLV counts as given, so a present but empty
            // string prints the label followed by nothing.
            EXPECT_EQ(Printed(*m), std::string(c.title) + "\n{\n" + RESULT_OK_PRINTED +
                                       (v.present ? c.labels + v.text + "\n" : "") + "}\n\n")
                << c.title;
            std::string name = c.title;  // the printed name ends in _RESP, the class's own in _RSP
            name.replace(name.rfind("_RESP"), 5, "_RSP");
            std::vector<std::string> warnings;
            for (const std::string& cut : v.cuts)
                warnings.push_back("Warning: tlv cut short:\nTlv type '0x1' of " + name + cut);
            EXPECT_EQ(capture.StatusTexts(), warnings) << c.title;
        }
        // With the string TLV absent the text is empty and the print holds only the result, unlike
        // a zero-length TLV, which still prints its label.
        auto none = ReceiveDms(QMI_MSG_RESPONSE, c.messageId, RESULT_OK);
        EXPECT_EQ(c.text(*none), "") << c.title;
        EXPECT_EQ(Printed(*none), std::string(c.title) + "\n{\n" + RESULT_OK_PRINTED + "}\n\n");
    }
}

TEST(DmsIdentity, SerialNumbers) {
    // ESN, IMEI and MEID use the types 0x10, 0x11 and 0x12, each a string filling its TLV.
    const Bytes esn = {0x10, 0x08, 0x00, '8', '0', 'A', 'B', 'C', 'D', 'E', 'F'};
    const Bytes imei = {0x11, 0x0F, 0x00, '3', '5', '6', '9', '3', '8', '0', '3', '5', '6', '4', '3', '0', '1', '2'};
    const Bytes meid = {0x12, 0x0E, 0x00, 'A', '0', '0', '0', '0', '0', '0', '0', '0', '0', '2', 'D', '8', 'E'};
    struct Case {
        const char* what;
        Bytes tlvs;
        bool isEsn, isImei, isMeid;
        std::string esn, imei, meid;
        std::vector<std::string> warnings;
    };
    // 'an empty ESN' shows that a zero-length TLV still sets IsEsn; 'a TLV 0x01' shows that type
    // 0x01 is unknown to this message, and that the IMEI after it is still read.
    const Case cases[] = {
        {"IMEI only", Concat({RESULT_OK, imei}), false, true, false, "", "356938035643012", "", {}},
        {"all three",
         Concat({RESULT_OK, meid, esn, imei}),
         true,
         true,
         true,
         "80ABCDEF",
         "356938035643012",
         "A0000000002D8E",
         {}},
        {"an empty ESN", Concat({RESULT_OK, {0x10, 0x00, 0x00}}), true, false, false, "", "", "", {}},
        {"a TLV 0x01",
         Concat({RESULT_OK, {0x01, 0x02, 0x00, 'x', 'y'}, imei}),
         false,
         true,
         false,
         "",
         "356938035643012",
         "",
         {UnknownTlv("0x1")}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        auto m = ReceiveDms(QMI_MSG_RESPONSE, 0x0025, c.tlvs);
        ASSERT_TRUE(m) << c.what;
        auto& r = As<DMSGetDeviceSerialNumbersRsp>(m);
        EXPECT_EQ(r.GetResultCode(), 0) << c.what;
        EXPECT_EQ(r.GetErrorCode(), 0) << c.what;
        EXPECT_EQ(r.IsEsn(), c.isEsn) << c.what;
        EXPECT_EQ(r.IsImei(), c.isImei) << c.what;
        EXPECT_EQ(r.IsMeid(), c.isMeid) << c.what;
        EXPECT_EQ(r.GetEsn(), c.esn) << c.what;
        EXPECT_EQ(r.GetImei(), c.imei) << c.what;
        EXPECT_EQ(r.GetMeid(), c.meid) << c.what;
        EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.what;
    }
    auto imeiOnly = ReceiveDms(QMI_MSG_RESPONSE, 0x0025, Concat({RESULT_OK, imei}));
    EXPECT_EQ(Printed(*imeiOnly), "QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_RESP\n{\n" + RESULT_OK_PRINTED +
                                      "  ImeiTlv\n    Imei 356938035643012\n}\n\n");
    auto all = ReceiveDms(QMI_MSG_RESPONSE, 0x0025, Concat({RESULT_OK, meid, {0x10, 0x00, 0x00}, imei}));
    // Printed in type order, ESN, IMEI, MEID, though the SDU gave MEID first; the empty ESN prints
    // its label with a trailing space.
    EXPECT_EQ(Printed(*all), "QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_RESP\n{\n" + RESULT_OK_PRINTED +
                                 "  EsnTlv\n    Esn \n  ImeiTlv\n    Imei 356938035643012\n"
                                 "  MeidTlv\n    Meid A0000000002D8E\n}\n\n");
    // With no TLVs at all, the result and error codes read 0xFFFF and none of the three flags is
    // set.
    auto nothing = ReceiveDms(QMI_MSG_RESPONSE, 0x0025, {});
    auto& r = As<DMSGetDeviceSerialNumbersRsp>(nothing);
    EXPECT_EQ(r.GetResultCode(), 0xFFFF);
    EXPECT_EQ(r.GetErrorCode(), 0xFFFF);
    EXPECT_FALSE(r.IsEsn() || r.IsImei() || r.IsMeid());
}

TEST(DmsPowerState, Response) {
    struct Case {
        const char* what;
        Bytes tlvs;
        uint8_t status, battery;
        std::string printed;
        std::vector<std::string> warnings;
    };
    // The power-state TLV 0x01 needs both bytes, status 1 and battery 80 (0x50); with only the
    // status byte present it counts as not given and both read 0xFF.
    const Case cases[] = {
        {"status and battery",
         Concat({RESULT_OK, {0x01, 0x02, 0x00, 0x01, 0x50}}),
         1,
         80,
         RESULT_OK_PRINTED + "  PowerStateTlv\n    PowerStatus 1\n    BatteryLvl 80\n",
         {}},
        {"result only", RESULT_OK, 0xFF, 0xFF, RESULT_OK_PRINTED, {}},
        {"cut off after the status",
         Concat({RESULT_OK, {0x01, 0x02, 0x00, 0x01}}),
         0xFF,
         0xFF,
         RESULT_OK_PRINTED,
         {CutByTheEnd("'0x1' of QMI_DMS_GET_POWER_STATE_RSP has the length 2, but the message ends after 1 byte of "
                      "it")}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        auto m = ReceiveDms(QMI_MSG_RESPONSE, 0x0026, c.tlvs);
        ASSERT_TRUE(m) << c.what;
        auto& r = As<DMSGetPowerStateRsp>(m);
        EXPECT_EQ(r.GetPowerStatus(), c.status) << c.what;
        EXPECT_EQ(r.GetBatteryLvl(), c.battery) << c.what;
        EXPECT_EQ(Printed(*m), "QMI_DMS_GET_POWER_STATE_RESP\n{\n" + c.printed + "}\n\n") << c.what;
        EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.what;
    }
}
