// SPDX-License-Identifier: MIT
// The NAS messages: signal strength, event report and serving system.
#include <gtest/gtest.h>

#include "core/parsingandlogic/nasgetservingsystemmsg.h"
#include "core/parsingandlogic/nasgetsignalstrengthmsg.h"
#include "core/parsingandlogic/nasseteventreportmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

// First line of each build refusal; the expected texts append the reason after it.
const std::string BUILD = "Warning: unable to build message:\n";
// The warning of a TLV of the serving-system indication cut short.
std::string IndicationCut(const std::string& text) { return "Warning: tlv cut short:\nTlv type " + text + "\n\n"; }
// Result 0 and error 0: type 02, length 04 00, then two 16-bit zeros.
const Bytes RESULT_OK = {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};

// Name of the event report request, built by several tests below.
const char* EVENT_REPORT = "QMI_NAS_SET_EVENT_REPORT_REQ";

// Builds the report flag followed by n copies of the same threshold; AtMost255Thresholds uses it
// at 255 and at 256.
std::string Thresholds(int n, int value) {
    std::string text = "ReportSigStrength 1";
    for (int i = 0; i < n; ++i) text += " SignalStrengthThreshold " + std::to_string(value);
    return text;
}

}  // namespace

// The three requests without attributes pack their header alone and know no attribute.
TEST(NasRequests, QueriesPackTheHeaderAlone) {
    struct Case {
        const char* name;
        uint16_t messageId;
    };
    // All three build from an empty text; the event report's TLV is optional, so it too yields the
    // bare header.
    const Case cases[] = {
        {"QMI_NAS_GET_SIGNAL_STRENGTH_REQ", 0x0020},
        {"QMI_NAS_GET_SERVING_SYSTEM_REQ", 0x0024},
        {"QMI_NAS_SET_EVENT_REPORT_REQ", 0x0002},
    };
    for (const Case& c : cases) {
        auto m = BuildRequest(c.name, "");
        ASSERT_TRUE(m) << c.name;
        // Length 0: no TLV bytes follow the seven-byte header.
        EXPECT_EQ(m->GetLength(), 0);
        EXPECT_EQ(SduOf(*m), RequestHeader(m->GetTransactionId(), c.messageId, 0)) << c.name;
    }
    auto m = BuildRequest("QMI_NAS_GET_SERVING_SYSTEM_REQ", "");
    // A message with no TLVs prints its body as {}.
    EXPECT_EQ(Printed(*m), "QMI_NAS_GET_SERVING_SYSTEM_REQ\n{}\n\n");

    NoticeCapture capture;
    // An attribute on a message that takes none is refused as unknown.
    EXPECT_FALSE(BuildRequest("QMI_NAS_GET_SIGNAL_STRENGTH_REQ", "RadioIf 1"));
    ASSERT_FALSE(capture.StatusTexts().empty());
    EXPECT_EQ(capture.StatusTexts().front(), BUILD + "Unknown attribute 'RadioIf' found.\n\n");
}

TEST(NasSignalStrength, Response) {
    using Entry = NASGetSignalStrengthRsp::SignalStrengthListTlvType::Entry;
    // count is the list's stored count; list holds each reading as a pair of strength and radio
    // interface.
    struct Case {
        const char* what;
        Bytes tlvs;
        uint16_t result, error;
        int strength, radioIf, count;
        std::vector<std::pair<int, int>> list;
        std::vector<std::string> warnings;
    };
    // Common start of the list warnings; each case adds how many whole entries were read out of
    // the count.
    const std::string listCut = "Warning: tlv cut short:\nTlv type '0x10' of QMI_NAS_GET_SIGNAL_STRENGTH_RSP holds ";
    // TLV 0x01 holds a signed strength byte and a radio interface byte, so B5 reads as -75; TLV
    // 0x10 holds a 16-bit count and then two bytes per reading. Values never given read -1 and
    // 0xFF, the count reads 0, and a missing result reads 0xFFFF.
    const Case cases[] = {
        {"result only", {0x02, 0x04, 0x00, 0x01, 0x00, 0x0E, 0x00}, 1, 14, -1, 0xFF, 0, {}, {}},
        {"strength", Concat({RESULT_OK, {0x01, 0x02, 0x00, 0xB5, 0x05}}), 0, 0, -75, 5, 0, {}, {}},
        {"empty list", {0x10, 0x02, 0x00, 0x00, 0x00}, 0xFFFF, 0xFFFF, -1, 0xFF, 0, {}, {}},
        {"list",
         {0x10, 0x06, 0x00, 0x02, 0x00, 0xB5, 0x05, 0xAA, 0x08},
         0xFFFF,
         0xFFFF,
         -1,
         0xFF,
         2,
         {{-75, 5}, {-86, 8}},
         {}},
        // The list keeps the readings read whole and its count says how many, with one warning.
        {"list cut short",
         {0x10, 0x08, 0x00, 0x03, 0x00, 0xB5, 0x05},
         0xFFFF,
         0xFFFF,
         -1,
         0xFF,
         1,
         {{-75, 5}},
         {listCut + "1 whole entry of the 3 its count gives; the count is taken as 1.\n\n"}},
        {"reading cut in half",
         {0x10, 0x05, 0x00, 0x02, 0x00, 0xB5},
         0xFFFF,
         0xFFFF,
         -1,
         0xFF,
         0,
         {},
         {listCut + "0 whole entries of the 2 its count gives; the count is taken as 0.\n\n"}},
        {"second list replaces",
         {0x10, 0x06, 0x00, 0x02, 0x00, 0xB5, 0x05, 0xAA, 0x08, 0x10, 0x04, 0x00, 0x01, 0x00, 0x9C, 0x04},
         0xFFFF,
         0xFFFF,
         -1,
         0xFF,
         1,
         {{-100, 4}},
         {}},
        // A length of 3 leaves the third byte to be read as the next type: here a result TLV.
        {"long strength TLV",
         {0x01, 0x03, 0x00, 0xB5, 0x05, 0x02, 0x04, 0x00, 0x01, 0x00, 0x02, 0x00},
         1,
         2,
         -75,
         5,
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        // Builds a response header for message id 0x0020, the signal strength response.
        auto m = Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0020, c.tlvs));
        ASSERT_TRUE(m) << c.what;
        auto& r = As<NASGetSignalStrengthRsp>(m);
        EXPECT_EQ(r.ResultCodeTlv.ResultCode, c.result) << c.what;
        EXPECT_EQ(r.ResultCodeTlv.ErrorCode, c.error) << c.what;
        EXPECT_EQ(r.SignalStrengthTlv.SignalStrength, c.strength) << c.what;
        EXPECT_EQ(r.SignalStrengthTlv.RadioIf, c.radioIf) << c.what;
        // Checked apart from the list size, so a cut list shows its count was lowered to the
        // number of entries actually read.
        EXPECT_EQ(r.SignalStrengthListTlv.NumSignalStrengthListEntries, c.count) << c.what;
        std::vector<std::pair<int, int>> list;
        for (const Entry& e : r.SignalStrengthListTlv.SignalStrengthList)
            list.emplace_back(e.SignalStrength, e.RadioIf);
        EXPECT_EQ(list, c.list) << c.what;
        // Warnings are compared whole and in order; six of the eight cases expect none.
        EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.what;
    }
}

TEST(NasSignalStrength, LongListIsReadWhole) {
    Bytes tlv = {0x10, 0x5A, 0x02, 0x2C, 0x01};  // length 602, count 300
    // Reading i stores -i and i each cut to a byte, and entry 299 is compared through the same
    // narrowing casts.
    for (int i = 0; i < 300; ++i) tlv.insert(tlv.end(), {static_cast<uint8_t>(-i), static_cast<uint8_t>(i)});
    auto m = Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0020, tlv));
    ASSERT_TRUE(m);
    const auto& list = As<NASGetSignalStrengthRsp>(m).SignalStrengthListTlv.SignalStrengthList;
    // Count 300 and length 602 both go beyond one byte, so every entry is kept only if both 16-bit
    // fields are read in full.
    ASSERT_EQ(list.size(), 300u);
    EXPECT_EQ(list[299].SignalStrength, static_cast<int8_t>(-299));
    EXPECT_EQ(list[299].RadioIf, static_cast<uint8_t>(299));
}

TEST(NasSignalStrength, PrintResponse) {
    auto m = Receive(
        QMI_SERVICE_NAS,
        ReceivedSdu(QMI_MSG_RESPONSE, 0x0020,
                    Concat({RESULT_OK, {0x01, 0x02, 0x00, 0xB5, 0x05}, {0x10, 0x04, 0x00, 0x01, 0x00, 0xAA, 0x08}})));
    ASSERT_TRUE(m);
    // The SignalStrengthListTlv label ends in a space while SignalStrengthTlv's does not; each
    // list reading prints as a SignalStrength and RadioIf pair after the count.
    EXPECT_EQ(Printed(*m),
              "QMI_NAS_GET_SIGNAL_STRENGTH_RESP\n{\n"
              "  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n"
              "  SignalStrengthTlv\n    SignalStrength -75\n    RadioIf 5\n"
              "  SignalStrengthListTlv \n    NumSignalStrengthListEntries 1\n    SignalStrength -86\n    RadioIf 8\n"
              "}\n\n");
}

TEST(NasEventReport, RequestPacksFlagAndThresholds) {
    struct Case {
        std::string attributes;
        Bytes tlvs;
    };
    // TLV 0x10 holds the report flag, a one-byte threshold count, then one byte per threshold, so
    // its length is 2 plus the count. -106 is 0x96 and 150 cuts to that same byte; 0x102 is read
    // as hex and cut to 02.
    const Case cases[] = {
        {"ReportSigStrength 1 SignalStrengthThreshold -106 SignalStrengthThreshold -100 SignalStrengthThreshold -93 "
         "SignalStrengthThreshold -86 SignalStrengthThreshold -80",
         {0x10, 0x07, 0x00, 0x01, 0x05, 0x96, 0x9C, 0xA3, 0xAA, 0xB0}},
        {"ReportSigStrength 1 SignalStrengthThreshold -100", {0x10, 0x03, 0x00, 0x01, 0x01, 0x9C}},
        {"ReportSigStrength 0 SignalStrengthThreshold 150 SignalStrengthThreshold -106",
         {0x10, 0x04, 0x00, 0x00, 0x02, 0x96, 0x96}},
        {"ReportSigStrength 0x102 SignalStrengthThreshold 0", {0x10, 0x03, 0x00, 0x02, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        auto m = BuildRequest(EVENT_REPORT, c.attributes);
        ASSERT_TRUE(m) << c.attributes;
        // The header's length is the size of the TLV list, 10 bytes in the five-threshold case.
        EXPECT_EQ(SduOf(*m),
                  Concat({RequestHeader(m->GetTransactionId(), 0x0002, static_cast<uint16_t>(c.tlvs.size())), c.tlvs}))
            << c.attributes;
    }
}

TEST(NasEventReport, AtMost255Thresholds) {
    auto m = BuildRequest(EVENT_REPORT, Thresholds(255, -1));
    ASSERT_TRUE(m);
    // 255 thresholds give 2 + 255 = 257 value bytes, plus three for type and length: 260.
    EXPECT_EQ(m->GetLength(), 260);
    const Bytes sdu = SduOf(*m);
    // Seven header bytes plus the 260 TLV bytes.
    ASSERT_EQ(sdu.size(), 267u);
    // Bytes 7 to 11: type 10, length 01 01 (257), flag 01, count FF (255).
    EXPECT_EQ(Bytes(sdu.begin() + 7, sdu.begin() + 12), (Bytes{0x10, 0x01, 0x01, 0x01, 0xFF}));

    NoticeCapture capture;
    // 256 thresholds cannot fit the one-byte count, so the build is refused.
    EXPECT_FALSE(BuildRequest(EVENT_REPORT, Thresholds(256, -1)));
    ASSERT_FALSE(capture.StatusTexts().empty());
    EXPECT_EQ(capture.StatusTexts().front(),
              BUILD + "Attribute 'SignalStrengthThreshold' is given more than 255 times.\n\n");
}

TEST(NasEventReport, Refusals) {
    struct Case {
        const char* attributes;
        std::string warning;
    };
    // The flag must come first and only once, while thresholds follow it and may repeat; a
    // threshold with nothing before it reports an empty previous attribute.
    const Case cases[] = {
        {"ReportSigStrength 1",
         BUILD + "Expected attribute 'SignalStrengthThreshold' to follow attribute 'ReportSigStrength'.\n"
                 "Reached end of message string.\n\n"},
        {"ReportSigStrength 1 ReportSigStrength 1",
         BUILD + "Expected attribute 'SignalStrengthThreshold' to follow attribute 'ReportSigStrength'.\n"
                 "Attribute found was 'ReportSigStrength'.\n\n"},
        {"SignalStrengthThreshold -100",
         BUILD + "Expected attribute 'SignalStrengthThreshold' to follow attribute 'ReportSigStrength'.\n"
                 "Previous attribute was ''.\n\n"},
        {"ReportSigStrength 1 SignalStrengthThreshold -100 ReportSigStrength 0",
         BUILD + "Attribute 'ReportSigStrength' is given more than once.\n\n"},
        {"ReportSigStrength on SignalStrengthThreshold -100",
         BUILD + "Attribute 'ReportSigStrength' has the value 'on', which is not an integer.\n\n"},
        {"ReportSigStrength 1 SignalStrengthThreshold low",
         BUILD + "Attribute 'SignalStrengthThreshold' has the value 'low', which is not an integer.\n\n"},
        {"Threshold -100", BUILD + "Unknown attribute 'Threshold' found.\n\n"},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        EXPECT_FALSE(BuildRequest(EVENT_REPORT, c.attributes)) << c.attributes;
        ASSERT_FALSE(capture.StatusTexts().empty()) << c.attributes;
        EXPECT_EQ(capture.StatusTexts().front(), c.warning) << c.attributes;
    }
}

TEST(NasEventReport, PrintRequest) {
    auto m = BuildRequest(EVENT_REPORT, "ReportSigStrength 1 SignalStrengthThreshold -106 SignalStrengthThreshold 20");
    ASSERT_TRUE(m);
    EXPECT_EQ(Printed(*m),
              "QMI_NAS_SET_EVENT_REPORT_REQ\n{\n  SignalStrengthIndicatorTlv\n    ReportSignalStrength 1\n"
              "    SignalStrengthThreshold -106\n    SignalStrengthThreshold 20\n}\n\n");
    // With no attributes the TLV is left out, and the body prints its braces on two lines, unlike
    // the {} of the serving system request.
    auto bare = BuildRequest(EVENT_REPORT, "");
    ASSERT_TRUE(bare);
    EXPECT_EQ(Printed(*bare), "QMI_NAS_SET_EVENT_REPORT_REQ\n{\n}\n\n");
}

TEST(NasEventReport, ResponseAndIndication) {
    auto rsp =
        Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0002, {0x02, 0x04, 0x00, 0x01, 0x00, 0x30, 0x00}));
    ASSERT_TRUE(rsp);
    EXPECT_EQ(As<NASSetEventReportRsp>(rsp).ResultCodeTlv.ResultCode, 1);
    EXPECT_EQ(As<NASSetEventReportRsp>(rsp).ResultCodeTlv.ErrorCode, 0x30);
    EXPECT_EQ(Printed(*rsp),
              "QMI_NAS_SET_EVENT_REPORT_RESP\n{\n  ResultCodeTlv\n    ResultCode 1\n    ErrorCode 48\n}\n\n");

    struct Case {
        Bytes tlvs;
        int strength, radioIf;
    };
    // In the indication the strength TLV has type 0x10, not the response's 0x01; when absent it
    // reads -1 and 0xFF.
    const Case cases[] = {
        {{0x10, 0x02, 0x00, 0xAA, 0x08}, -86, 8},
        {{}, -1, 0xFF},
        {{0x01, 0x02, 0x00, 0xAA, 0x08}, -1, 0xFF},  // not this message's TLV: skipped
    };
    for (const Case& c : cases) {
        auto ind = Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_INDICATION, 0x0002, c.tlvs));
        ASSERT_TRUE(ind);
        EXPECT_EQ(As<NASEventReportInd>(ind).SignalStrengthTlv.SignalStrength, c.strength);
        EXPECT_EQ(As<NASEventReportInd>(ind).SignalStrengthTlv.RadioIf, c.radioIf);
    }
    // Receives the first case again for its printout, where the label ends in a space.
    auto ind = Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_INDICATION, 0x0002, cases[0].tlvs));
    EXPECT_EQ(Printed(*ind),
              "QMI_NAS_EVENT_REPORT_IND\n{\n  SignalStrengthTlv \n    SignalStrength -86\n    RadioIf 8\n}\n\n");
}

namespace {

// Expected values of the four serving-system TLVs for one byte list, checked against both the
// indication and the response.
struct ServingCase {
    const char* what;
    Bytes tlvs;
    std::vector<int> states;  // registration, CS, PS, network, NumRadioIfs
    // Radio interfaces as read from TLV 0x01, one byte each.
    Bytes radioIfs;
    int roaming;
    // numCaps and caps come from TLV 0x11: a count byte, then one byte per capability.
    int numCaps;
    Bytes caps;
    // From TLV 0x12, each a 16-bit little-endian code, so 36 01 gives 310 and 0A 00 gives 10.
    int mcc, mnc;
    // The description follows a one-byte length and may hold zero bytes, which are kept.
    std::string desc;
    // Exact notice texts the indication raises, in order.
    std::vector<std::string> warnings;
};

// TLV 0x01 holds four state bytes, a radio interface count and that many bytes. Values never given
// read 0xFF per state and for roaming, 0 for counts and 0xFFFF for codes. A later TLV of the same
// type replaces the earlier one whole, so the ten-entry list keeps none of the twelve before it. A
// fixed part cut short drops its TLV, and a list cut short keeps its whole entries and lowers the
// count. A description needing 2 + 2 + 1 + 4 = 9 bytes in a TLV of length 7 drops the PLMN TLV.
const ServingCase SERVING_CASES[] = {
    {"two radio interfaces",
     {0x01, 0x07, 0x00, 0x01, 0x01, 0x01, 0x01, 0x02, 0x04, 0x05},
     {1, 1, 1, 1, 2},
     {4, 5},
     0xFF,
     0,
     {},
     0xFFFF,
     0xFFFF,
     "",
     {}},
    {"no radio interface",
     {0x01, 0x05, 0x00, 0x01, 0x02, 0x01, 0x03, 0x00},
     {1, 2, 1, 3, 0},
     {},
     0xFF,
     0,
     {},
     0xFFFF,
     0xFFFF,
     "",
     {}},
    {"second TLV 0x01 replaces the first",
     {0x01, 0x07, 0x00, 0x01, 0x01, 0x01, 0x01, 0x02, 0x04, 0x05, 0x01, 0x06, 0x00, 0x02, 0x02, 0x02, 0x02, 0x01, 0x08},
     {2, 2, 2, 2, 1},
     {8},
     0xFF,
     0,
     {},
     0xFFFF,
     0xFFFF,
     "",
     {}},
    {"two TLVs 0x01 of twelve and ten radio interfaces",
     {0x01, 0x11, 0x00, 0x01, 0x01, 0x01, 0x01, 0x0C, 1,    2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
      12,   0x01, 0x0F, 0x00, 0x02, 0x02, 0x02, 0x02, 0x0A, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
     {2, 2, 2, 2, 10},
     {13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
     0xFF,
     0,
     {},
     0xFFFF,
     0xFFFF,
     "",
     {}},
    {"TLV 0x01 cut short",
     {0x01, 0x07, 0x00, 0x01, 0x02},
     {0xFF, 0xFF, 0xFF, 0xFF, 0},
     {},
     0xFF,
     0,
     {},
     0xFFFF,
     0xFFFF,
     "",
     {IndicationCut("'0x1' of QMI_NAS_GET_SERVING_SYSTEM_IND has the length 7, but the message ends after 2 bytes of "
                    "it; it counts as not given.")}},
    {"radio interfaces cut short",
     {0x01, 0x07, 0x00, 0x01, 0x01, 0x01, 0x01, 0x02, 0x04},
     {1, 1, 1, 1, 1},
     {4},
     0xFF,
     0,
     {},
     0xFFFF,
     0xFFFF,
     "",
     {IndicationCut("'0x1' of QMI_NAS_GET_SERVING_SYSTEM_IND holds 1 whole entry of the 2 its count gives; the "
                    "count is taken as 1.")}},
    {"roaming only", {0x10, 0x01, 0x00, 0x07}, {0xFF, 0xFF, 0xFF, 0xFF, 0}, {}, 7, 0, {}, 0xFFFF, 0xFFFF, "", {}},
    {"capabilities",
     {0x11, 0x03, 0x00, 0x02, 0x05, 0x06},
     {0xFF, 0xFF, 0xFF, 0xFF, 0},
     {},
     0xFF,
     2,
     {5, 6},
     0xFFFF,
     0xFFFF,
     "",
     {}},
    {"twenty capabilities",
     {0x11, 0x15, 0x00, 0x14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
     {0xFF, 0xFF, 0xFF, 0xFF, 0},
     {},
     0xFF,
     20,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
     0xFFFF,
     0xFFFF,
     "",
     {}},
    {"capabilities cut short",
     {0x11, 0x04, 0x00, 0x03, 0x01, 0x02},
     {0xFF, 0xFF, 0xFF, 0xFF, 0},
     {},
     0xFF,
     2,
     {1, 2},
     0xFFFF,
     0xFFFF,
     "",
     {IndicationCut("'0x11' of QMI_NAS_GET_SERVING_SYSTEM_IND holds 2 whole entries of the 3 its count gives; the "
                    "count is taken as 2.")}},
    {"PLMN",
     {0x12, 0x07, 0x00, 0x36, 0x01, 0x0A, 0x00, 0x02, 0x61, 0x62},
     {0xFF, 0xFF, 0xFF, 0xFF, 0},
     {},
     0xFF,
     0,
     {},
     310,
     10,
     "ab",
     {}},
    {"PLMN with a zero byte",
     {0x12, 0x08, 0x00, 0x36, 0x01, 0x0A, 0x00, 0x03, 0x61, 0x00, 0x62},
     {0xFF, 0xFF, 0xFF, 0xFF, 0},
     {},
     0xFF,
     0,
     {},
     310,
     10,
     std::string("a\0b", 3),
     {}},
    {"second PLMN without description",
     {0x12, 0x07, 0x00, 0x36, 0x01, 0x0A, 0x00, 0x02, 0x61, 0x62, 0x12, 0x05, 0x00, 0x37, 0x01, 0x0B, 0x00, 0x00},
     {0xFF, 0xFF, 0xFF, 0xFF, 0},
     {},
     0xFF,
     0,
     {},
     311,
     11,
     "",
     {}},
    {"description cut short",
     {0x12, 0x07, 0x00, 0x36, 0x01, 0x0A, 0x00, 0x04, 0x61, 0x62},
     {0xFF, 0xFF, 0xFF, 0xFF, 0},
     {},
     0xFF,
     0,
     {},
     0xFFFF,
     0xFFFF,
     "",
     {IndicationCut("'0x12' of QMI_NAS_GET_SERVING_SYSTEM_IND has the length 7, too short for its fields; it counts "
                    "as not given.")}},
};

// Both classes hold the same members but for the result TLV.
template <class M>
void ExpectServing(const M& m, const ServingCase& c) {
    // Takes ServingSystemTlv once; the other TLVs are read straight from the message.
    const auto& s = m.ServingSystemTlv;
    // The five fixed fields are compared as one vector, so a failure shows them side by side.
    EXPECT_EQ(
        (std::vector<int>{s.RegistrationState, s.CsAttachState, s.PsAttachState, s.RegisteredNetwork, s.NumRadioIfs}),
        c.states)
        << c.what;
    EXPECT_EQ(s.RadioIfs, c.radioIfs) << c.what;
    EXPECT_EQ(m.RoamingIndicatorTlv.RoamingIndicator, c.roaming) << c.what;
    EXPECT_EQ(m.DataServiceCapTlv.NumDataServiceCaps, c.numCaps) << c.what;
    EXPECT_EQ(m.DataServiceCapTlv.DataServiceCaps, c.caps) << c.what;
    EXPECT_EQ(m.CurrentPlmnTlv.MobileCountryCode, c.mcc) << c.what;
    EXPECT_EQ(m.CurrentPlmnTlv.MobileNetworkCode, c.mnc) << c.what;
    EXPECT_EQ(m.CurrentPlmnTlv.NetworkDesc, c.desc) << c.what;
}

}  // namespace

TEST(NasServingSystem, IndicationAndResponseReadTheSameTlvs) {
    for (const ServingCase& c : SERVING_CASES) {
        {
            // The inner block ends this capture before the response is received, so only the
            // indication's notices are compared.
            NoticeCapture capture;
            auto ind = Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_INDICATION, 0x0024, c.tlvs));
            ASSERT_TRUE(ind) << c.what;
            ExpectServing(As<NASServingSystemInd>(ind), c);
            EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.what;
        }
        // The response carries the same TLVs after a result TLV; its notices are not compared.
        auto rsp = Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0024, Concat({RESULT_OK, c.tlvs})));
        ASSERT_TRUE(rsp) << c.what;
        ExpectServing(As<NASGetServingSystemRsp>(rsp), c);
        EXPECT_EQ(As<NASGetServingSystemRsp>(rsp).ResultCodeTlv.ResultCode, 0) << c.what;
    }
}

TEST(NasServingSystem, ResponseWithResultOnly) {
    auto rsp =
        Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0024, {0x02, 0x04, 0x00, 0x01, 0x00, 0x1A, 0x00}));
    ASSERT_TRUE(rsp);
    auto& r = As<NASGetServingSystemRsp>(rsp);
    EXPECT_EQ(r.ResultCodeTlv.ResultCode, 1);
    EXPECT_EQ(r.ResultCodeTlv.ErrorCode, 0x1A);
    // No serving-system TLV was given, so its states keep 0xFF.
    EXPECT_EQ(r.ServingSystemTlv.RegistrationState, 0xFF);
    EXPECT_EQ(r.ServingSystemTlv.PsAttachState, 0xFF);
    // 0x1A prints as 26, and the TLVs never given print nothing.
    EXPECT_EQ(Printed(*rsp),
              "QMI_NAS_GET_SERVING_SYSTEM_RESP\n{\n  ResultCodeTlv\n    ResultCode 1\n    ErrorCode 26\n}\n\n");
}

TEST(NasServingSystem, Print) {
    // One of each TLV: two radio interfaces, roaming 0, one capability, and PLMN 310/10 described
    // as ab.
    const Bytes tlvs = {0x01, 0x07, 0x00, 0x01, 0x01, 0x02, 0x01, 0x02, 0x04, 0x05, 0x10, 0x01, 0x00, 0x00, 0x11,
                        0x02, 0x00, 0x01, 0x02, 0x12, 0x07, 0x00, 0x36, 0x01, 0x0A, 0x00, 0x02, 0x61, 0x62};
    // Shared body: every label but the result's ends in a space, and each list prints one line per
    // entry after its count.
    const std::string body =
        "  ServingSystemTlv \n    RegistrationState 1\n    CsAttachState 1\n    PsAttachState 2\n"
        "    RegisteredNetwork 1\n    NumRadioIfs 2\n    RadioIf 4\n    RadioIf 5\n"
        "  RoamingIndicatorTlv \n    RoamingIndicator 0\n"
        "  DataServiceCapTlv \n    NumDataServiceCaps 1\n    DataServiceCap 2\n"
        "  CurrentPlmnTlv \n    MobileCountryCode 310\n    MobileNetworkCode 10\n    NetworkDesc ab\n"
        "}\n\n";
    auto ind = Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_INDICATION, 0x0024, tlvs));
    ASSERT_TRUE(ind);
    // The indication's title drops GET_ and ends in _IND, and it has no result block.
    EXPECT_EQ(Printed(*ind), "QMI_NAS_SERVING_SYSTEM_IND\n{\n" + body);
    auto rsp = Receive(QMI_SERVICE_NAS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0024, Concat({RESULT_OK, tlvs})));
    ASSERT_TRUE(rsp);
    EXPECT_EQ(Printed(*rsp),
              "QMI_NAS_GET_SERVING_SYSTEM_RESP\n{\n  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n" + body);
}
