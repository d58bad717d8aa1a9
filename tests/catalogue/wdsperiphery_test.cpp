// SPDX-License-Identifier: MIT
// The WDS messages no command sends: reset, current channel rate, event report.
#include <gtest/gtest.h>

#include "core/parsingandlogic/wdsgetcurrentchannelratemsg.h"
#include "core/parsingandlogic/wdsresetmsg.h"
#include "core/parsingandlogic/wdsseteventreportmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

// Common prefix of every build refusal compared in this file.
const std::string BUILD = "Warning: unable to build message:\n";
const char* SET_EVENT_REPORT = "QMI_WDS_SET_EVENT_REPORT_REQ";
// A result TLV with result 0 and error 0. The cases join other TLVs after it, or before it, with
// Concat.
const Bytes RESULT_OK = {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};

// Wraps the detail text in the full cut-short warning, so each case spells out only the part that
// differs.
std::string CutShort(const std::string& text) { return "Warning: tlv cut short:\nTlv type " + text + "\n\n"; }

// The TLV bytes of a built request, after checking its whole header.
Bytes TlvsOf(const char* name, const std::string& attributes) {
    auto m = BuildRequest(name, attributes);
    // {0xEE} matches no expected case, so a refused build fails the comparison instead of crashing
    // the test.
    if (!m) return {0xEE};
    const Bytes sdu = SduOf(*m);
    // Guards the slice below, which would otherwise run past the end of an SDU shorter than a
    // header.
    if (sdu.size() < 7) return {0xEE};
    const Bytes tlvs(sdu.begin() + 7, sdu.end());
    // The expected header is rebuilt from the message's own transaction id, message id and length,
    // so the whole SDU is checked without hard-coding the transaction id.
    EXPECT_EQ(sdu, Concat({RequestHeader(m->GetTransactionId(), m->GetMessageId(), m->GetLength()), tlvs}));
    // The header's length field must count exactly the TLV bytes that follow it.
    EXPECT_EQ(m->GetLength(), tlvs.size());
    return tlvs;
}

// The first status text published while building the request (empty when it builds).
std::string RefusalOf(const char* name, const std::string& attributes) {
    // The capture lives only for this call, so warnings from earlier builds cannot leak into the
    // result.
    NoticeCapture capture;
    if (BuildRequest(name, attributes)) return "";
    const auto texts = capture.StatusTexts();
    // "(no warning)" tells a silent refusal apart from a build that succeeded, which returns the
    // empty string.
    return texts.empty() ? "(no warning)" : texts.front();
}

}  // namespace

TEST(WdsReset, RequestsWithoutTlvsPackTheHeaderOnly) {
    struct Case {
        const char* name;
        uint16_t messageId;
    };
    // Neither request takes attributes, so each SDU is the bare header with length 0, and the
    // print is an empty pair of braces.
    const Case cases[] = {{"QMI_WDS_RESET_REQ", 0x0000}, {"QMI_WDS_GET_CURRENT_CHANNEL_RATE_REQ", 0x0023}};
    for (const Case& c : cases) {
        auto m = BuildRequest(c.name, "");
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(SduOf(*m), RequestHeader(m->GetTransactionId(), c.messageId, 0)) << c.name;
        EXPECT_EQ(Printed(*m), std::string(c.name) + "\n{}\n\n");
        // Any attribute is unknown to these two messages, so adding one refuses the build.
        EXPECT_EQ(RefusalOf(c.name, "Rate 1"), BUILD + "Unknown attribute 'Rate' found.\n\n");
    }
}

TEST(WdsReset, Response) {
    auto m =
        Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0000, {0x02, 0x04, 0x00, 0x01, 0x00, 0x03, 0x00}));
    ASSERT_TRUE(m);
    EXPECT_EQ(As<WDSResetRsp>(m).ResultCodeTlv.ResultCode, 1);
    EXPECT_EQ(As<WDSResetRsp>(m).ResultCodeTlv.ErrorCode, 3);
    EXPECT_EQ(Printed(*m), "QMI_WDS_RESET_RESP\n{\n  ResultCodeTlv\n    ResultCode 1\n    ErrorCode 3\n}\n\n");
}

TEST(WdsChannelRate, Response) {
    // TLV 01 with length 16 holds four 4-byte little-endian rates: E8 03 is 1000, D0 07 is 2000,
    // B8 0B is 3000 and A0 0F is 4000.
    const Bytes rates = {0x01, 0x10, 0x00, 0xE8, 0x03, 0x00, 0x00, 0xD0, 0x07, 0x00,
                         0x00, 0xB8, 0x0B, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x00};
    // The same TLV with length 8, which leaves room for only the two current rates.
    const Bytes shortRates = {0x01, 0x08, 0x00, 0xE8, 0x03, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00};
    struct Case {
        const char* what;
        Bytes tlvs;
        uint16_t result, error;
        uint32_t rates[4];
        std::vector<std::string> warnings;
    };
    // The rate TLV may come before or after the result. A rate TLV too short for all four fields
    // counts as absent: every rate reads 0 and a cut-short warning is published. With no TLVs at
    // all, the result and error read 0xFFFF while the rates read 0.
    const Case cases[] = {
        {"all four rates", Concat({RESULT_OK, rates}), 0, 0, {1000, 2000, 3000, 4000}, {}},
        {"rates before the result", Concat({rates, RESULT_OK}), 0, 0, {1000, 2000, 3000, 4000}, {}},
        {"only the current rates",
         Concat({RESULT_OK, shortRates}),
         0,
         0,
         {0, 0, 0, 0},
         {CutShort("'0x1' of QMI_WDS_GET_CURRENT_CHANNEL_RATE_RSP has the length 8, too short for its fields; it "
                   "counts as not given.")}},
        {"result only", {0x02, 0x04, 0x00, 0x01, 0x00, 0x0F, 0x00}, 1, 15, {0, 0, 0, 0}, {}},
        {"nothing", {}, 0xFFFF, 0xFFFF, {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0023, c.tlvs));
        ASSERT_TRUE(m) << c.what;
        auto& r = As<WDSGetCurrentChannelRateRsp>(m);
        EXPECT_EQ(r.GetResultCode(), c.result) << c.what;
        EXPECT_EQ(r.GetErrorCode(), c.error) << c.what;
        EXPECT_EQ(r.GetCurrentChannelTXRate(), c.rates[0]) << c.what;
        EXPECT_EQ(r.GetCurrentChannelRXRate(), c.rates[1]) << c.what;
        EXPECT_EQ(r.GetMaxChannelTXRate(), c.rates[2]) << c.what;
        EXPECT_EQ(r.GetMaxChannelRXRate(), c.rates[3]) << c.what;
        // The warning list is compared exactly, empty included, so an unexpected warning in a
        // valid case fails the test.
        EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.what;
    }
    auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0023, Concat({RESULT_OK, rates})));
    EXPECT_EQ(Printed(*m),
              "QMI_WDS_GET_CURRENT_CHANNEL_RATE_RESP\n{\n  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n"
              "  ChannelRateTlv\n    CurrentChannelTXRate 1000\n    CurrentChannelRXRate 2000\n"
              "    MaxChannelTXRate 3000\n    MaxChannelRXRate 4000\n}\n\n");
}

TEST(WdsSetEventReport, WireForms) {
    // The five indicator TLVs, 10 to 14, in type order. TLV 11 carries the one-byte period 10 (0A)
    // followed by the four-byte mask 63 (3F 00 00 00), 5 bytes in all.
    const Bytes all = {0x10, 0x01, 0x00, 0x01, 0x11, 0x05, 0x00, 0x0A, 0x3F, 0x00, 0x00, 0x00,
                       0x12, 0x01, 0x00, 0x01, 0x13, 0x01, 0x00, 0x01, 0x14, 0x01, 0x00, 0x01};
    struct Case {
        const char* attributes;
        Bytes tlvs;
    };
    // 0x1FF keeps only its low byte, FF, and -1 becomes FF in a one-byte field. StatsPeriod 256
    // wraps to 00, while -1 fills the four-byte mask with FF. The last two cases give the
    // attributes in opposite orders and both pack as all, so packing follows the TLV type.
    const Case cases[] = {
        {"", {}},
        {"ReportChannelRate 1", {0x10, 0x01, 0x00, 0x01}},
        {"StatsPeriod 10 StatsMask 63", {0x11, 0x05, 0x00, 0x0A, 0x3F, 0x00, 0x00, 0x00}},
        {"ReportDataBearerTech 1", {0x12, 0x01, 0x00, 0x01}},
        {"ReportDormancyStatus 0x1FF", {0x13, 0x01, 0x00, 0xFF}},
        {"ReportCurrentDataBearerTech -1", {0x14, 0x01, 0x00, 0xFF}},
        {"StatsPeriod 256 StatsMask -1", {0x11, 0x05, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"ReportChannelRate 1 StatsPeriod 10 StatsMask 63 ReportDataBearerTech 1 ReportDormancyStatus 1 "
         "ReportCurrentDataBearerTech 1",
         all},
        {"ReportCurrentDataBearerTech 1 ReportDormancyStatus 1 ReportDataBearerTech 1 StatsPeriod 10 StatsMask 63 "
         "ReportChannelRate 1",
         all},
    };
    // TlvsOf also checks each header against the message's own fields, so every case here
    // exercises header packing too.
    for (const Case& c : cases) EXPECT_EQ(TlvsOf(SET_EVENT_REPORT, c.attributes), c.tlvs) << c.attributes;
}

TEST(WdsSetEventReport, Refusals) {
    struct Case {
        const char* attributes;
        std::string warning;
    };
    // StatsMask may come only directly after StatsPeriod, and StatsPeriod must be followed by
    // StatsMask. The warning names the previous attribute when the mask is out of place, the
    // attribute found when the mask is missing, and the end of the text when the text runs out. A
    // second pair counts as a repeated StatsPeriod.
    const Case cases[] = {
        {"StatsMask 5", BUILD + "Expected attribute 'StatsMask' to follow attribute 'StatsPeriod'.\n"
                                "Previous attribute was ''.\n\n"},
        {"ReportChannelRate 1 StatsMask 5", BUILD + "Expected attribute 'StatsMask' to follow attribute "
                                                    "'StatsPeriod'.\nPrevious attribute was 'ReportChannelRate'.\n\n"},
        {"StatsPeriod 10 StatsMask 3 StatsMask 7", BUILD + "Expected attribute 'StatsMask' to follow attribute "
                                                           "'StatsPeriod'.\nPrevious attribute was 'StatsMask'.\n\n"},
        {"StatsPeriod 10 ReportChannelRate 1", BUILD + "Expected attribute 'StatsMask' to follow attribute "
                                                       "'StatsPeriod'.\nAttribute found was 'ReportChannelRate'.\n\n"},
        {"StatsPeriod 10",
         BUILD +
             "Expected attribute 'StatsMask' to follow attribute 'StatsPeriod'.\nReached end of message string.\n\n"},
        {"ReportChannelRate 1 ReportChannelRate 0",
         BUILD + "Attribute 'ReportChannelRate' is given more than once.\n\n"},
        {"StatsPeriod 1 StatsMask 2 StatsPeriod 3 StatsMask 4",
         BUILD + "Attribute 'StatsPeriod' is given more than once.\n\n"},
        {"ReportDormancyStatus on",
         BUILD + "Attribute 'ReportDormancyStatus' has the value 'on', which is not an integer.\n\n"},
        {"StatsPeriod 1 StatsMask all",
         BUILD + "Attribute 'StatsMask' has the value 'all', which is not an integer.\n\n"},
        {"ReportRate 1", BUILD + "Unknown attribute 'ReportRate' found.\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(RefusalOf(SET_EVENT_REPORT, c.attributes), c.warning) << c.attributes;
}

TEST(WdsSetEventReport, PrintsEveryGivenTlvInPackOrder) {
    auto m = BuildRequest(SET_EVENT_REPORT,
                          "ReportCurrentDataBearerTech 4 StatsPeriod 10 StatsMask 63 ReportChannelRate 1 "
                          "ReportDormancyStatus 3 ReportDataBearerTech 2");
    ASSERT_TRUE(m);
    // The print follows pack order, not the order of the text, and shows the period and the mask
    // together under one TLV.
    EXPECT_EQ(Printed(*m),
              "QMI_WDS_SET_EVENT_REPORT_REQ\n{\n"
              "  CurrentChannelRateIndicatorTlv\n    ReportChannelRate 1\n"
              "  TransferStatisticsIndicatorTlv\n    StatsPeriod 10\n    StatsMask 63\n"
              "  DataBearerTechIndicatorTlv\n    ReportDataBearerTech 2\n"
              "  DormancyStatusIndicatorTlv\n    ReportDormancyStatus 3\n"
              "  CurrentDataBearerTechIndicatorTlv\n    ReportCurrentDataBearerTech 4\n"
              "}\n\n");
    // With no attributes the request still builds, and its print differs from the attribute-free
    // reset request by showing the braces on separate lines.
    auto empty = BuildRequest(SET_EVENT_REPORT, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(Printed(*empty), "QMI_WDS_SET_EVENT_REPORT_REQ\n{\n}\n\n");
}

TEST(WdsSetEventReport, Response) {
    auto m =
        Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0001, {0x02, 0x04, 0x00, 0x01, 0x00, 0x30, 0x00}));
    ASSERT_TRUE(m);
    // 0x30 is stored as sent and prints in decimal as 48.
    EXPECT_EQ(As<WDSSetEventReportRsp>(m).ResultCodeTlv.ErrorCode, 0x30);
    EXPECT_EQ(Printed(*m),
              "QMI_WDS_SET_EVENT_REPORT_RESP\n{\n  ResultCodeTlv\n    ResultCode 1\n    ErrorCode 48\n}\n\n");
    auto none = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0001, {}));
    ASSERT_TRUE(none);
    // An empty response leaves the result and error at their all-ones initial value.
    EXPECT_EQ(As<WDSSetEventReportRsp>(none).ResultCodeTlv.ResultCode, 0xFFFF);
    EXPECT_EQ(As<WDSSetEventReportRsp>(none).ResultCodeTlv.ErrorCode, 0xFFFF);
}

TEST(WdsEventReport, IndicationFields) {
    // Every indication TLV once, in ascending type order. Each count is a 4-byte little-endian
    // value.
    const Bytes everything = {
        0x10, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,                                // TxOkCount 1
        0x11, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00,                                // RxOkCount 2
        0x12, 0x04, 0x00, 0x03, 0x00, 0x00, 0x00,                                // TxErrCount 3
        0x13, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00,                                // RxErrCount 4
        0x14, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00,                                // TxOflCount 5
        0x15, 0x04, 0x00, 0x06, 0x00, 0x00, 0x00,                                // RxOflCount 6
        0x16, 0x08, 0x00, 0xE8, 0x03, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00,        // rates 1000, 2000
        0x17, 0x01, 0x00, 0x07,                                                  // DataBearerTech 7
        0x18, 0x01, 0x00, 0x02,                                                  // DormancyStatus 2
        0x1D, 0x09, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,  // 1, 4, 256
    };
    // Indications share message id 0x0001 with the set-event-report response; the SDU type selects
    // the indication.
    auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_INDICATION, 0x0001, everything));
    ASSERT_TRUE(m);
    EXPECT_EQ(Printed(*m),
              "QMI_WDS_EVENT_REPORT_IND\n{\n"
              "  TxOkCountTlv\n    TxOkCount 1\n  RxOkCountTlv\n    RxOkCount 2\n"
              "  TxErrCountTlv\n    TxErrCount 3\n  RxErrCountTlv\n    RxErrCount 4\n"
              "  TxOflCountTlv\n    TxOflCount 5\n  RxOflCountTlv\n    RxOflCount 6\n"
              "  CurrentChannelRateTlv\n    CurrentChannelTXRate 1000\n    CurrentChannelRXRate 2000\n"
              "  DataBearerTechTlv\n    DataBearerTech 7\n  DormancyStatusTlv\n    DormancyStatus 2\n"
              "  CurrentDataBearerTechTlv\n    CurrentNw 1\n    RatMask 4\n    SoMask 256\n"
              "}\n\n");
}

TEST(WdsEventReport, IndicationCases) {
    struct Case {
        const char* what;
        Bytes tlvs;
        std::string printed;
        std::vector<std::string> warnings;
    };
    // Overflow counts given as 15 before 14 still print Tx before Rx, so print order follows the
    // type. The unknown 19 is skipped by its length of 2, and reading resumes at 18. A count
    // claiming 4 bytes with only 2 left is treated as absent and prints nothing. A repeated TLV
    // keeps the later value, 9. A result TLV is unknown to an indication and is skipped with a
    // warning.
    const Case cases[] = {
        {"overflow counts",
         {0x15, 0x04, 0x00, 0x07, 0x00, 0x00, 0x00, 0x14, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00},
         "  TxOflCountTlv\n    TxOflCount 2\n  RxOflCountTlv\n    RxOflCount 7\n",
         {}},
        {"unknown type 0x19 between known ones",
         {0x17, 0x01, 0x00, 0x09, 0x19, 0x02, 0x00, 0xAA, 0xBB, 0x18, 0x01, 0x00, 0x01},
         "  DataBearerTechTlv\n    DataBearerTech 9\n  DormancyStatusTlv\n    DormancyStatus 1\n",
         {"Warning: unknown tlv found:\nUnknown tlv type '0x19' found.\n\n"}},
        {"a count cut short",
         {0x10, 0x04, 0x00, 0x01, 0x00},
         "",
         {CutShort("'0x10' of QMI_WDS_EVENT_REPORT_IND has the length 4, but the message ends after 2 bytes of it; "
                   "it counts as not given.")}},
        {"a count that comes twice",
         {0x12, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x12, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00},
         "  TxErrCountTlv\n    TxErrCount 9\n",
         {}},
        {"a result TLV, which indications do not carry",
         RESULT_OK,
         "",
         {"Warning: unknown tlv found:\nUnknown tlv type '0x2' found.\n\n"}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_INDICATION, 0x0001, c.tlvs));
        ASSERT_TRUE(m) << c.what;
        EXPECT_EQ(Printed(*m), "QMI_WDS_EVENT_REPORT_IND\n{\n" + c.printed + "}\n\n") << c.what;
        EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.what;
    }
}

TEST(WdsEventReport, AbsentTlvsKeepTheirInitialValues) {
    // Only the dormancy TLV arrives, so every other field must keep its initial value.
    auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_INDICATION, 0x0001, {0x18, 0x01, 0x00, 0x01}));
    ASSERT_TRUE(m);
    auto& ind = As<WDSEventReportInd>(m);
    EXPECT_EQ(ind.DormancyStatusTlv.DormancyStatus, 1);
    // An absent TLV reports itself as not present, and its fields keep all ones: 0xFF in one-byte
    // fields and 0xFFFFFFFF in four-byte ones.
    EXPECT_FALSE(ind.TxOkCountTlv.IsPresent());
    EXPECT_EQ(ind.TxOkCountTlv.TxOkCount, 0xFFFFFFFFu);
    EXPECT_EQ(ind.CurrentChannelRateTlv.CurrentChannelRXRate, 0xFFFFFFFFu);
    EXPECT_EQ(ind.DataBearerTechTlv.DataBearerTech, 0xFF);
    EXPECT_EQ(ind.CurrentDataBearerTechTlv.CurrentNw, 0xFF);
    EXPECT_EQ(ind.CurrentDataBearerTechTlv.SoMask, 0xFFFFFFFFu);
}
