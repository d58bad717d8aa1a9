// SPDX-License-Identifier: MIT
// The packet-data call messages: start, stop and abort.
#include <gtest/gtest.h>

#include "core/parsingandlogic/wdsabortmsg.h"
#include "core/parsingandlogic/wdsstartnetworkinterfacemsg.h"
#include "core/parsingandlogic/wdsstopnetworkinterfacemsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

// Message name that every start-request test here passes to BuildRequest.
const char* START = "QMI_WDS_START_NETWORK_INTERFACE_REQ";

// The TLV bytes of a start request, after its header.
Bytes StartTlvs(const std::string& attributes) {
    auto m = BuildRequest(START, attributes);
    // A refused build returns the one-byte vector {0xEE}, which no case expects, so a refusal
    // shows up as a mismatch instead of a crash.
    if (!m) return {0xEE};
    Bytes sdu = SduOf(*m);
    // The SDU is the 7-byte header followed by GetLength bytes of TLVs. Checking this first makes
    // the slice below safe and leaves only the TLVs.
    EXPECT_EQ(sdu.size(), m->GetLength() + 7u);
    return Bytes(sdu.begin() + 7, sdu.end());
}

}  // namespace

TEST(WdsStart, EachAttributePacksItsTlv) {
    struct Case {
        const char* attributes;
        Bytes tlvs;
    };
    const Case cases[] = {
        {"", {}},
        {"PrimaryDnsPref 10.11.12.13", {0x10, 0x04, 0x00, 0x0D, 0x0C, 0x0B, 0x0A}},
        {"AuthPref 3", {0x16, 0x01, 0x00, 0x03}},
        {"AuthPref 259", {0x16, 0x01, 0x00, 0x03}},
        {"ApnName NULL", {0x14, 0x00, 0x00}},
        {"ApnName null", {0x14, 0x04, 0x00, 'n', 'u', 'l', 'l'}},
        {"TechPref 0x1F", {0x30, 0x01, 0x00, 31}},
        {"ProfileId3gpp 010", {0x31, 0x01, 0x00, 8}},
        {"ProfileId3gpp2 12abc", {0x32, 0x01, 0x00, 12}},
        {"IpFamilyPref -1", {0x19, 0x01, 0x00, 0xFF}},
        {"IpFamilyPref 256", {0x19, 0x01, 0x00, 0x00}},
        {"IpFamilyPref 4 TechPref 1", {0x30, 0x01, 0x00, 0x01, 0x19, 0x01, 0x00, 0x04}},
        {"Password s3cr3t Username u", {0x17, 0x01, 0x00, 'u', 0x18, 0x06, 0x00, 's', '3', 'c', 'r', '3', 't'}},
    };
    // The last two cases give their attributes in reverse type order and still pack by ascending
    // type, so the packed order never follows the text.
    for (const Case& c : cases) EXPECT_EQ(StartTlvs(c.attributes), c.tlvs) << c.attributes;
}

TEST(WdsStart, AllThirteenAttributes) {
    auto m = BuildRequest(START,
                          "TechPref 1 ProfileId3gpp 2 ProfileId3gpp2 3 PrimaryDnsPref 1.1.1.1 SecondaryDnsPref 2.2.2.2 "
                          "PrimaryNbnsPref 3.3.3.3 SecondaryNbnsPref 4.4.4.4 ApnName internet Ipv4AddrPref 5.5.5.5 "
                          "AuthPref 2 Username NULL Password NULL IpFamilyPref 4");
    ASSERT_TRUE(m);
    // Thirteen TLV headers make 39 bytes. The values add 33: five IPv4 addresses at 4 bytes, 8 for
    // internet, five one-byte fields, and nothing for the two NULL strings. That gives 72, and the
    // 7-byte header brings the SDU to 79.
    EXPECT_EQ(m->GetLength(), 72);
    EXPECT_EQ(SduOf(*m).size(), 79u);
    // Each attribute prints under its TLV name in pack order. The password prints as asterisks
    // even when its value is NULL and nothing secret was given.
    EXPECT_EQ(Printed(*m),
              "QMI_WDS_START_NETWORK_INTERFACE_REQ\n{\n"
              "  TechPrefTlv\n    TechPref 1\n"
              "  ConfiguredProfileId3gppTlv\n    Profile3gppIndex 2\n"
              "  ConfiguredProfileId3gpp2Tlv\n    Profile3gpp2Index 3\n"
              "  PrimaryDnsIpv4AddrPrefTlv\n    PrimaryDnsPref 1.1.1.1\n"
              "  SecondaryDnsIpv4AddrPrefTlv\n    SecondaryDnsPref 2.2.2.2\n"
              "  PrimaryNbnsAddrPrefTlv\n    PrimaryNbnsPref 3.3.3.3\n"
              "  SecondaryNbnsAddrPrefTlv\n    SecondaryNbnsPref 4.4.4.4\n"
              "  ApnNameTlv\n    ApnName internet\n"
              "  Ipv4AddrPrefTlv\n    Ipv4AddrPref 5.5.5.5\n"
              "  AuthPrefTlv\n    AuthPref 2\n"
              "  UsernameTlv\n    Username NULL\n"
              "  PasswordTlv\n    Password ********\n"
              "  IpFamilyPrefTlv\n    IpFamilyPref 4\n"
              "}\n\n");
}

TEST(WdsStart, LongStringsTravelWhole) {
    const std::string name(300, 'u');
    Bytes tlvs = StartTlvs("Username " + name);
    // 300 bytes of name plus the 3-byte TLV header. The length 300 is 0x012C, so it packs as 2C
    // 01, low byte first, which shows that lengths above 255 keep both bytes.
    ASSERT_EQ(tlvs.size(), 303u);
    EXPECT_EQ(Bytes(tlvs.begin(), tlvs.begin() + 3), (Bytes{0x17, 0x2C, 0x01}));
}

TEST(WdsStart, PrintNeverShowsThePassword) {
    auto m = BuildRequest(START, "Password hunter2");
    ASSERT_TRUE(m);
    EXPECT_EQ(Printed(*m).find("hunter2"), std::string::npos);
}

// The refusals this build makes where values or repetitions cannot be sent as given.
TEST(WdsStart, Refusals) {
    const std::string head = "Warning: unable to build message:\n";
    // 65533 bytes plus the 3-byte TLV header come to 65536, one more than a 16-bit length can
    // hold, so the build must be refused with the length warning.
    const std::string tooLong(65533, 'x');
    struct Case {
        std::string attributes;
        std::string warning;
    };
    const Case cases[] = {
        {"AuthPref 1 AuthPref 2", head + "Attribute 'AuthPref' is given more than once.\n\n"},
        {"AuthPref pap", head + "Attribute 'AuthPref' has the value 'pap', which is not an integer.\n\n"},
        {"AuthPref -", head + "Attribute 'AuthPref' has the value '-', which is not an integer.\n\n"},
        {"ApnName " + tooLong, head + "Attribute 'ApnName' would make the message longer than 65535 bytes.\n\n"},
        {"PrimaryDnsPref 1.2.3",
         "Warning: unable to extract IPv4 address:\nAddresses should be formatted as 'w.x.y.z', where the values of "
         "w, x, y and z are 0 to 255 inclusive.\nThe string recieved was '1.2.3'.\n\n"},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        // Only the first 40 characters of the attributes go into a failure message, which keeps
        // the 65533-byte APN case readable.
        EXPECT_FALSE(BuildRequest(START, c.attributes)) << c.attributes.substr(0, 40);
        ASSERT_FALSE(capture.StatusTexts().empty());
        // Only the first published text is compared; any later texts are not checked here.
        EXPECT_EQ(capture.StatusTexts().front(), c.warning);
    }
}

TEST(WdsStart, Response) {
    struct Case {
        Bytes tlvs;
        uint16_t result, error;
        uint32_t handle;
        uint16_t reason;
    };
    // TLV 02 carries the result and error codes as two-byte values, TLV 01 the four-byte packet
    // data handle (42, from 2A 00 00 00), and TLV 10 the call end reason. A field whose TLV never
    // arrives keeps all ones, 0xFFFF or 0xFFFFFFFF, as the last case with no TLVs shows.
    const Case cases[] = {
        {{0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00}, 0, 0, 42, 0xFFFF},
        {{0x02, 0x04, 0x00, 0x01, 0x00, 0x0E, 0x00}, 1, 14, 0xFFFFFFFF, 0xFFFF},
        {{0x02, 0x04, 0x00, 0x01, 0x00, 0x0E, 0x00, 0x10, 0x02, 0x00, 0x03, 0x00}, 1, 14, 0xFFFFFFFF, 3},
        {{}, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0020, c.tlvs));
        ASSERT_TRUE(m);
        auto& r = As<WDSStartNetworkInterfaceRsp>(m);
        EXPECT_EQ(r.ResultCodeTlv.ResultCode, c.result);
        EXPECT_EQ(r.ResultCodeTlv.ErrorCode, c.error);
        EXPECT_EQ(r.PacketDataHandleTlv.PktDataHandle, c.handle);
        EXPECT_EQ(r.CallEndReasonTlv.CallEndReason, c.reason);
    }
    auto m = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0020, cases[0].tlvs));
    // This response has no call end reason TLV, so the print lists only the two TLVs that arrived.
    EXPECT_EQ(Printed(*m),
              "QMI_WDS_START_NETWORK_INTERFACE_RESP\n{\n  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n"
              "  PacketDataHandleTlv\n    PktDataHandle 42\n}\n\n");
}

TEST(WdsStopAndAbort, RequestsPackTheirMandatoryTlv) {
    auto stop = BuildRequest("QMI_WDS_STOP_NETWORK_INTERFACE_REQ", "PktDataHandle 42");
    ASSERT_TRUE(stop);
    // PktDataHandle 42 packs as the mandatory TLV 01 with a 4-byte value, 7 bytes in all, which is
    // the length in the header.
    EXPECT_EQ(SduOf(*stop),
              Concat({RequestHeader(stop->GetTransactionId(), 0x0021, 7), {0x01, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00}}));
    auto abort = BuildRequest("QMI_WDS_ABORT_REQ", "TxId 65537");
    ASSERT_TRUE(abort);
    EXPECT_EQ(SduOf(*abort),
              Concat({RequestHeader(abort->GetTransactionId(), 0x0002, 5), {0x01, 0x02, 0x00, 0x01, 0x00}}));
    auto all = BuildRequest("QMI_WDS_STOP_NETWORK_INTERFACE_REQ", "PktDataHandle 4294967295");
    ASSERT_TRUE(all);
    const Bytes sdu = SduOf(*all);
    // Skipping the 7-byte header and the 3-byte TLV header leaves the handle. 4294967295 is the
    // largest 32-bit value, so it packs as four FF bytes with nothing lost.
    EXPECT_EQ(Bytes(sdu.begin() + 10, sdu.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Printed(*abort), "QMI_WDS_ABORT_REQ\n{\n  TxIdTlv\n    TxId 1\n}\n\n");
}

TEST(WdsStopAndAbort, PresetAttributeIsDemanded) {
    const std::string head = "Warning: unable to build message:\n";
    struct Case {
        const char* name;
        const char* attributes;
        std::string warning;
    };
    // Abort and stop each require their own attribute first. An empty string, or the other
    // message's attribute, is refused, and the warning names the attribute found whenever there is
    // one.
    const Case cases[] = {
        {"QMI_WDS_ABORT_REQ", "", head + "Expected attribute 'TxId'.\n\n"},
        {"QMI_WDS_ABORT_REQ", "PktDataHandle 1",
         head + "Expected attribute 'TxId'.\nAttribute found was 'PktDataHandle'.\n\n"},
        {"QMI_WDS_STOP_NETWORK_INTERFACE_REQ", "TxId 1",
         head + "Expected attribute 'PktDataHandle'.\nAttribute found was 'TxId'.\n\n"},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        EXPECT_FALSE(BuildRequest(c.name, c.attributes));
        ASSERT_FALSE(capture.StatusTexts().empty());
        EXPECT_EQ(capture.StatusTexts().front(), c.warning);
    }
}

TEST(WdsStopAndAbort, Responses) {
    const Bytes result = {0x02, 0x04, 0x00, 0x01, 0x00, 0x0E, 0x00};
    auto stop = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0021, result));
    ASSERT_TRUE(stop);
    EXPECT_EQ(As<WDSStopNetworkInterfaceRsp>(stop).GetResultCode(), 1);
    EXPECT_EQ(As<WDSStopNetworkInterfaceRsp>(stop).GetErrorCode(), 14);
    auto abort = Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, 0x0002, {}));
    ASSERT_TRUE(abort);
    // An empty response has no result TLV, so the result code reads all ones and the print is an
    // empty pair of braces.
    EXPECT_EQ(As<WDSAbortRsp>(abort).GetResultCode(), 0xFFFF);
    EXPECT_EQ(Printed(*abort), "QMI_WDS_ABORT_RESP\n{\n}\n\n");
}

TEST(WdsStopAndAbort, WrongDirectionsGiveNoMessage) {
    // The capture keeps the expected warnings out of the test output; their text is not checked.
    NoticeCapture capture;
    // Building from this name gives no message, and neither does receiving a request-type SDU for
    // the abort message id.
    EXPECT_FALSE(BuildRequest("QMI_WDS_ABORT_RSP", ""));
    EXPECT_FALSE(Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_REQUEST, 0x0002, {0x01, 0x02, 0x00, 0x05, 0x00})));
}
