// SPDX-License-Identifier: MIT
// The packet service status query and indication.
#include <gtest/gtest.h>

#include "core/parsingandlogic/wdsgetpktsrvcstatusmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

// With an empty attribute text the request packs only the header, with message id 0x0022 and a TLV
// length of 0, and prints as an empty brace block.
TEST(WdsPktSrvcStatus, QueryPacksTheHeaderAlone) {
    auto m = BuildRequest("QMI_WDS_GET_PKT_SRVC_STATUS_REQ", "");
    ASSERT_TRUE(m);
    EXPECT_EQ(SduOf(*m), RequestHeader(m->GetTransactionId(), 0x0022, 0));
    EXPECT_EQ(Printed(*m), "QMI_WDS_GET_PKT_SRVC_STATUS_REQ\n{}\n\n");
}

TEST(WdsPktSrvcStatus, Indication) {
    // One case: the raw TLVs after the header, then the status, reconfiguration flag, call end
    // reason and notices the indication must yield.
    struct Case {
        Bytes tlvs;
        uint8_t status, reconfiguration;
        uint16_t reason;
        std::vector<std::string> warnings;
    };
    // A TLV not given leaves its fields at 0xFF or 0xFFFF. The first case carries only TLV 0x01,
    // so the reason stays 0xFFFF. The last declares length 2 but ends after 1 byte, so TLV 0x01 is
    // dropped with a warning.
    const Case cases[] = {
        {{0x01, 0x02, 0x00, 0x01, 0x00}, 1, 0, 0xFFFF, {}},
        {{0x01, 0x02, 0x00, 0x02, 0x00, 0x10, 0x02, 0x00, 0x03, 0x00}, 2, 0, 3, {}},
        {{}, 0xFF, 0xFF, 0xFFFF, {}},
        {{0x10, 0x02, 0x00, 0x05, 0x00}, 0xFF, 0xFF, 5, {}},
        {{0x01, 0x02, 0x00, 0x01},
         0xFF,
         0xFF,
         0xFFFF,
         {"Warning: tlv cut short:\nTlv type '0x1' of QMI_WDS_PKT_SRVC_STATUS_IND has the length 2, but the message "
          "ends after 1 byte of it; it counts as not given.\n\n"}},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps each case's notices apart.
        NoticeCapture capture;
        auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_INDICATION, 0x0022, c.tlvs));
        ASSERT_TRUE(m);
        auto& ind = As<WDSPktSrvcStatusInd>(m);
        EXPECT_EQ(ind.GetConnectionStatus(), c.status);
        EXPECT_EQ(ind.GetReconfigurationRequired(), c.reconfiguration);
        EXPECT_EQ(ind.CallEndReasonTlv.CallEndReason, c.reason);
        EXPECT_EQ(capture.StatusTexts(), c.warnings);
    }
    // Printing is checked once, on the case carrying both TLVs.
    auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_INDICATION, 0x0022, cases[1].tlvs));
    EXPECT_EQ(Printed(*m),
              "QMI_WDS_PKT_SRVC_STATUS_IND\n{\n  PacketServiceStatusTlv\n    ConnectionStatus 2\n"
              "    ReconfigurationRequired 0\n  CallEndReasonTlv\n    CallEndReason 3\n}\n\n");
}

TEST(WdsPktSrvcStatus, Response) {
    // Result TLV: type 0x02, length 4, then result code 0 and error code 0 as two 16-bit fields.
    const Bytes result = {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    auto m =
        Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0022, Concat({result, {0x01, 0x01, 0x00, 0x04}})));
    ASSERT_TRUE(m);
    auto& rsp = As<WDSGetPktSrvcStatusRsp>(m);
    EXPECT_EQ(rsp.ResultCodeTlv.ResultCode, 0);
    EXPECT_EQ(rsp.ConnectionStatusTlv.ConnectionStatus, 4);
    EXPECT_EQ(Printed(*m),
              "QMI_WDS_GET_PKT_SRVC_STATUS_RESP\n{\n  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n"
              "  ConnectionStatusTlv\n    ConnectionStatus 4\n}\n\n");

    // An empty response still builds, its fields left at their defaults.
    auto bare = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0022, {}));
    ASSERT_TRUE(bare);
    EXPECT_EQ(As<WDSGetPktSrvcStatusRsp>(bare).ResultCodeTlv.ErrorCode, 0xFFFF);
    EXPECT_EQ(As<WDSGetPktSrvcStatusRsp>(bare).ConnectionStatusTlv.ConnectionStatus, 0xFF);
}
