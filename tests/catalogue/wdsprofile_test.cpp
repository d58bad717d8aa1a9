// SPDX-License-Identifier: MIT
// The WDS profile messages: create, modify, delete, list, and the two settings
// queries, with the profile parameter TLVs they share.
#include <gtest/gtest.h>

#include "core/parsingandlogic/wdscreateprofilemsg.h"
#include "core/parsingandlogic/wdsdeleteprofilemsg.h"
#include "core/parsingandlogic/wdsgetdefaultsettingsmsg.h"
#include "core/parsingandlogic/wdsgetprofilelistmsg.h"
#include "core/parsingandlogic/wdsgetprofilesettingsmsg.h"
#include "core/parsingandlogic/wdsmodifyprofilesettingsmsg.h"
#include "tests/support/catalogueharness.h"
#include "tests/support/noticecapture.h"

namespace {

// Common prefix of every build refusal compared below.
const std::string BUILD = "Warning: unable to build message:\n";
const char* CREATE = "QMI_WDS_CREATE_PROFILE_REQ";
const char* MODIFY = "QMI_WDS_MODIFY_PROFILE_SETTINGS_REQ";
const char* DELETE = "QMI_WDS_DELETE_PROFILE_REQ";
const char* GET_SETTINGS = "QMI_WDS_GET_PROFILE_SETTINGS_REQ";
const char* GET_DEFAULTS = "QMI_WDS_GET_DEFAULT_SETTINGS_REQ";
const char* GET_LIST = "QMI_WDS_GET_PROFILE_LIST_REQ";
const Bytes RESULT_OK = {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
// How RESULT_OK prints. Every response print below that includes a result TLV expects this text.
const std::string RESULT_OK_PRINTED = "  ResultCodeTlv\n    ResultCode 0\n    ErrorCode 0\n";

// The twelve requested UMTS QoS attributes, in the only order the parser accepts, valued 1 to 12
// so each field can be found in the packed bytes. The record packs as 33 bytes: traffic class, 4
// four-byte bitrates, delivery order, 4-byte SDU size, three one-byte fields, then the 4-byte
// transfer delay and 4-byte priority.
const std::string UMTS_REQ =
    "ReqTrafficClass 1 ReqMaxUplinkBitrate 2 ReqMaxDownlinkBitrate 3 ReqGtdUplinkBitrate 4 ReqGtdDownlinkBitrate 5 "
    "ReqQosDeliveryOrder 6 ReqMaxSduSize 7 ReqSduErrorRatio 8 ReqResidualBerRatio 9 ReqDeliveryErroneousSdu 10 "
    "ReqTransferDelay 11 ReqTrafficHandlingPriority 12";
// The same record with the Min prefix. It packs to the same 33 value bytes under its own TLV type.
const std::string UMTS_MIN =
    "MinTrafficClass 1 MinMaxUplinkBitrate 2 MinMaxDownlinkBitrate 3 MinGtdUplinkBitrate 4 MinGtdDownlinkBitrate 5 "
    "MinQosDeliveryOrder 6 MinMaxSduSize 7 MinSduErrorRatio 8 MinResidualBerRatio 9 MinDeliveryErroneousSdu 10 "
    "MinTransferDelay 11 MinTrafficHandlingPriority 12";
// The five requested GPRS classes valued 1 to 5. Each class is a 4-byte value, so the record packs
// as 20 bytes.
const std::string GPRS_REQ =
    "ReqPrecedenceClass 1 ReqDelayClass 2 ReqReliabilityClass 3 ReqPeakThroughputClass 4 ReqMeanThroughputClass 5";
// The minimum GPRS record, the same layout under its own TLV type.
const std::string GPRS_MIN =
    "MinPrecedenceClass 1 MinDelayClass 2 MinReliabilityClass 3 MinPeakThroughputClass 4 MinMeanThroughputClass 5";
// The value bytes of the UMTS and GPRS records above.
const Bytes UMTS_VALUE = {1, 2, 0, 0, 0, 3, 0, 0,  0,  4, 0, 0, 0,  5, 0, 0, 0,
                          6, 7, 0, 0, 0, 8, 9, 10, 11, 0, 0, 0, 12, 0, 0, 0};
// Five 4-byte little-endian values, 1 to 5, matching the GPRS text records above.
const Bytes GPRS_VALUE = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
// 2001:0db8:0000:0000:0000:0000:0000:0001 as it travels.
const Bytes IPV6_VALUE = {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB8, 0x0D, 0x01, 0x20};

// Every profile parameter once, with the QoS records whole and the strings NULL, so the packed
// length can be worked out by hand.
const std::string EVERY_PARAMETER =
    "ProfileName NULL PdpType 1 ApnName NULL PrimaryDnsIpv4AddrPref 1.1.1.1 "
    "SecondaryDnsIpv4AddrPref 2.2.2.2 " +
    UMTS_REQ + " " + UMTS_MIN + " " + GPRS_REQ + " " + GPRS_MIN +
    " Username NULL Password NULL AuthPref 2 Ipv4AddrPref 3.3.3.3 PcscfAddrUsingPco 1 "
    "PrimaryDnsIpv6AddrPref 1:2:3:4:5:6:7:8 SecondaryDnsIpv6AddrPref 1:2:3:4:5:6:7:9 "
    "Ipv6AddrPref 2001:0db8:0000:0000:0000:0000:0000:0001";

// Builds a TLV from a type and value: the length goes low byte first, then high byte.
Bytes TlvBytes(uint8_t type, const Bytes& value) {
    Bytes b = {type, static_cast<uint8_t>(value.size()), static_cast<uint8_t>(value.size() >> 8)};
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

// The bytes a request packs after its header and its leading TLVs (skip bytes).
Bytes TlvsAfter(const char* name, const std::string& attributes, size_t skip) {
    auto m = BuildRequest(name, attributes);
    // {0xEE} matches no case, so a refused build shows up as a plain mismatch.
    if (!m) return {0xEE};
    const Bytes sdu = SduOf(*m);
    EXPECT_EQ(sdu.size(), m->GetLength() + 7u);
    // skip drops the writer's leading TLVs: 4 bytes for create's ProfileType (3 + 1) and 5 for
    // modify's type and index (3 + 2).
    return Bytes(sdu.begin() + static_cast<long>(7 + skip), sdu.end());
}

// The first status text published while building the request (empty when it builds).
std::string RefusalOf(const char* name, const std::string& attributes) {
    NoticeCapture capture;
    // Returns the empty string when the request builds, and "(no warning)" when it is refused
    // silently.
    if (BuildRequest(name, attributes)) return "";
    const auto texts = capture.StatusTexts();
    return texts.empty() ? "(no warning)" : texts.front();
}

TRCPointer<Message> ReceiveWds(uint16_t messageId, const Bytes& tlvs) {
    // Every profile response arrives as a WDS response; only the message id and the TLV bytes
    // differ.
    return Receive(QMI_SERVICE_WDS, ReceivedSdu(QMI_MSG_RESPONSE, messageId, tlvs));
}

}  // namespace

// Both profile writers pack each parameter the same way, behind their own TLV 0x01.
TEST(WdsProfileParams, EachParameterPacksItsTlv) {
    struct Case {
        std::string attributes;
        Bytes tlvs;
    };
    // PdpType 257 keeps its low byte, 01, and AuthPref -1 becomes FF. IPv4 octets pack lowest
    // first. The IPv6 spellings with and without leading zeros pack to the same 16 bytes. The last
    // case's text order (Ipv6, GPRS minimum, PdpType, ProfileName) packs by type as 10, 11, 1A,
    // 22.
    const Case cases[] = {
        {"", {}},
        {"ApnName NULL", {0x14, 0x00, 0x00}},
        {"ApnName null", {0x14, 0x04, 0x00, 'n', 'u', 'l', 'l'}},
        {"ProfileName internet", TlvBytes(0x10, {'i', 'n', 't', 'e', 'r', 'n', 'e', 't'})},
        {"PdpType 257", {0x11, 0x01, 0x00, 0x01}},
        {"AuthPref -1", {0x1D, 0x01, 0x00, 0xFF}},
        {"PcscfAddrUsingPco 0x1F", {0x1F, 0x01, 0x00, 31}},
        {"PrimaryDnsIpv4AddrPref 10.1.2.3", {0x15, 0x04, 0x00, 0x03, 0x02, 0x01, 0x0A}},
        {"SecondaryDnsIpv4AddrPref 10.1.2.4", {0x16, 0x04, 0x00, 0x04, 0x02, 0x01, 0x0A}},
        {"Ipv4AddrPref 192.168.0.1", {0x1E, 0x04, 0x00, 0x01, 0x00, 0xA8, 0xC0}},
        {"Ipv6AddrPref 2001:0db8:0000:0000:0000:0000:0000:0001", TlvBytes(0x22, IPV6_VALUE)},
        {"PrimaryDnsIpv6AddrPref 2001:db8:0:0:0:0:0:1", TlvBytes(0x20, IPV6_VALUE)},
        {"SecondaryDnsIpv6AddrPref 2001:db8:0:0:0:0:0:1", TlvBytes(0x21, IPV6_VALUE)},
        {"Username u Password s3cr3t", {0x1B, 0x01, 0x00, 'u', 0x1C, 0x06, 0x00, 's', '3', 'c', 'r', '3', 't'}},
        {UMTS_REQ, TlvBytes(0x17, UMTS_VALUE)},
        {UMTS_MIN, TlvBytes(0x18, UMTS_VALUE)},
        {GPRS_REQ, TlvBytes(0x19, GPRS_VALUE)},
        {GPRS_MIN, TlvBytes(0x1A, GPRS_VALUE)},
        {"MinPrecedenceClass 1 MinDelayClass 2 MinReliabilityClass 3 MinPeakThroughputClass 4 "
         "MinMeanThroughputClass -1",
         TlvBytes(0x1A, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        // The text order never changes the packed order.
        {"Ipv6AddrPref 0:0:0:0:0:0:0:1 " + GPRS_MIN + " PdpType 0 ProfileName p",
         Concat({{0x10, 0x01, 0x00, 'p', 0x11, 0x01, 0x00, 0x00},
                 TlvBytes(0x1A, GPRS_VALUE),
                 TlvBytes(0x22, Concat({{0x01}, Bytes(15, 0)}))})},
    };
    for (const Case& c : cases) {
        // Each case runs through both writers after their identifying TLVs are skipped, so create
        // and modify must pack every parameter byte for byte alike.
        EXPECT_EQ(TlvsAfter(CREATE, "ProfileType 0 " + c.attributes, 4), c.tlvs) << c.attributes;
        EXPECT_EQ(TlvsAfter(MODIFY, "ProfileType 0 ProfileIndex 1 " + c.attributes, 5), c.tlvs) << c.attributes;
    }
}

TEST(WdsProfileParams, QosRecordsCountWhenComplete) {
    struct Case {
        std::string attributes;
        uint16_t length;
    };
    // Each length starts with the 4-byte ProfileType TLV. A UMTS record adds 3 + 33 and a GPRS
    // record 3 + 20. For EVERY_PARAMETER: 4, then 3, 4 and 3 for the name, PDP type and APN, 7 + 7
    // for the IPv4 DNS pair, 36 + 36 + 23 + 23 for the records, 3 + 3 for the NULL credentials, 4
    // + 7 + 4 for the auth, address and P-CSCF values, and 19 for each IPv6 address, totalling
    // 224.
    const Case cases[] = {
        {UMTS_REQ, 4 + 36}, {UMTS_MIN, 4 + 36}, {GPRS_REQ, 4 + 23}, {GPRS_MIN, 4 + 23}, {EVERY_PARAMETER, 224},
    };
    for (const Case& c : cases) {
        auto m = BuildRequest(CREATE, "ProfileType 0 " + c.attributes);
        ASSERT_TRUE(m) << c.attributes;
        EXPECT_EQ(m->GetLength(), c.length) << c.attributes;
        EXPECT_EQ(SduOf(*m).size(), c.length + 7u);
    }
    auto modify = BuildRequest(MODIFY, "ProfileType 0 ProfileIndex 1 " + EVERY_PARAMETER);
    ASSERT_TRUE(modify);
    // Modify's identifier TLV also carries the index, one byte more than create's, giving 225 and
    // an SDU of 232.
    EXPECT_EQ(modify->GetLength(), 225);
    EXPECT_EQ(SduOf(*modify).size(), 232u);
}

TEST(WdsProfileRequests, WholeSdus) {
    struct Case {
        const char* name;
        std::string attributes;
        uint16_t messageId;
        Bytes tlvs;
    };
    // Message ids run from 0x0027 to 0x002C. ProfileIndex 257 packs as 01 because the index is one
    // byte. The list request takes no attributes, so it packs only the header.
    const Case cases[] = {
        {CREATE, "ProfileType 0", 0x0027, {0x01, 0x01, 0x00, 0x00}},
        {CREATE, "ProfileType 1 ProfileName NULL", 0x0027, {0x01, 0x01, 0x00, 0x01, 0x10, 0x00, 0x00}},
        {MODIFY, "ProfileType 0 ProfileIndex 1", 0x0028, {0x01, 0x02, 0x00, 0x00, 0x01}},
        {MODIFY,
         "ProfileType 0 ProfileIndex 1 Username NULL",
         0x0028,
         {0x01, 0x02, 0x00, 0x00, 0x01, 0x1B, 0x00, 0x00}},
        {DELETE, "ProfileType 0 ProfileIndex 1", 0x0029, {0x01, 0x02, 0x00, 0x00, 0x01}},
        {DELETE, "ProfileType 0 ProfileIndex 257", 0x0029, {0x01, 0x02, 0x00, 0x00, 0x01}},
        {GET_SETTINGS, "ProfileType 0 ProfileIndex 1", 0x002B, {0x01, 0x02, 0x00, 0x00, 0x01}},
        {GET_DEFAULTS, "ProfileType 1", 0x002C, {0x01, 0x01, 0x00, 0x01}},
        {GET_LIST, "", 0x002A, {}},
    };
    for (const Case& c : cases) {
        auto m = BuildRequest(c.name, c.attributes);
        ASSERT_TRUE(m) << c.name << " " << c.attributes;
        // The header's length is taken from the case's own TLV bytes, so each case states only its
        // TLVs.
        EXPECT_EQ(
            SduOf(*m),
            Concat({RequestHeader(m->GetTransactionId(), c.messageId, static_cast<uint16_t>(c.tlvs.size())), c.tlvs}))
            << c.name << " " << c.attributes;
    }
}

TEST(WdsProfileRequests, Getters) {
    auto del = BuildRequest(DELETE, "ProfileType 2 ProfileIndex 5");
    ASSERT_TRUE(del);
    // The getters return the values the text set: type 2, index 5.
    EXPECT_EQ(As<WDSDeleteProfileReq>(del).GetProfileType(), 2);
    EXPECT_EQ(As<WDSDeleteProfileReq>(del).GetProfileIndex(), 5);
    auto get = BuildRequest(GET_SETTINGS, "ProfileType 1 ProfileIndex 3");
    ASSERT_TRUE(get);
    EXPECT_EQ(As<WDSGetProfileSettingsReq>(get).GetProfileType(), 1);
    EXPECT_EQ(As<WDSGetProfileSettingsReq>(get).GetProfileIndex(), 3);
    auto defaults = BuildRequest(GET_DEFAULTS, "ProfileType 7");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(As<WDSGetDefaultSettingsReq>(defaults).GetProfileType(), 7);
    // Before any attribute has been handled.
    TRCPointer<Message> fresh(new THeapObject<WDSGetProfileSettingsReq>());
    // Type and index both start at 0xFF until an attribute sets them.
    EXPECT_EQ(As<WDSGetProfileSettingsReq>(fresh).GetProfileType(), 0xFF);
    EXPECT_EQ(As<WDSGetProfileSettingsReq>(fresh).GetProfileIndex(), 0xFF);
}

TEST(WdsProfileRequests, Refusals) {
    // 65000 bytes fit alone. With the 4-byte ProfileType and the APN's 3-byte header, 65007 bytes
    // are used and 528 remain. ProfileName's 600 bytes plus its header exceed that, so the refusal
    // names ProfileName, not ApnName.
    const std::string tooLong(65000, 'x');
    const std::string ipv4 =
        "Warning: unable to extract IPv4 address:\nAddresses should be formatted as 'w.x.y.z', where the values of "
        "w, x, y and z are 0 to 255 inclusive.\nThe string recieved was '1.2.3'.\n\n";
    const std::string ipv6 =
        "Warning: unable to extract IPv6 address:\nAddresses should be formatted as "
        "'xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx:xxxx'. \nThe string recieved was '1:2:3'.\n\n";
    struct Case {
        const char* name;
        std::string attributes;
        std::string warning;
    };
    // Create and get-defaults take ProfileType alone. Modify, delete and get-settings need
    // ProfileIndex directly after it. A repeated index is reported as out of sequence by modify
    // and delete, but as a repeat by get-settings. Each QoS attribute must follow its predecessor
    // in the record, and a started record must be completed. A second whole record counts as a
    // repeat of its first attribute.
    const Case cases[] = {
        // The preset first attribute and the identifier chains.
        {CREATE, "", BUILD + "Expected attribute 'ProfileType'.\n\n"},
        {CREATE, "ApnName x", BUILD + "Expected attribute 'ProfileType'.\nAttribute found was 'ApnName'.\n\n"},
        {CREATE, "ProfileType 0 ProfileIndex 1", BUILD + "Unknown attribute 'ProfileIndex' found.\n\n"},
        {CREATE, "ProfileType 0 ProfileType 1", BUILD + "Attribute 'ProfileType' is given more than once.\n\n"},
        {MODIFY, "", BUILD + "Expected attribute 'ProfileType'.\n\n"},
        {MODIFY, "ProfileType 0 ApnName x",
         BUILD + "Expected attribute 'ProfileIndex' to follow attribute 'ProfileType'.\nAttribute found was "
                 "'ApnName'.\n\n"},
        {MODIFY, "ProfileType 0 ProfileIndex 1 ProfileIndex 2",
         BUILD + "Expected attribute 'ProfileIndex' to follow attribute 'ProfileType'.\nPrevious attribute was "
                 "'ProfileIndex'.\n\n"},
        {DELETE, "ProfileType 0",
         BUILD + "Expected attribute 'ProfileIndex' to follow attribute 'ProfileType'.\nReached end of message "
                 "string.\n\n"},
        {DELETE, "ProfileIndex 1",
         BUILD + "Expected attribute 'ProfileType'.\nAttribute found was 'ProfileIndex'.\n\n"},
        {DELETE, "ProfileType 0 ProfileIndex 1 ProfileIndex 1",
         BUILD + "Expected attribute 'ProfileIndex' to follow attribute 'ProfileType'.\nPrevious attribute was "
                 "'ProfileIndex'.\n\n"},
        {DELETE, "ProfileType 0 ProfileIndex 1 ProfileType 1",
         BUILD + "Attribute 'ProfileType' is given more than once.\n\n"},
        {GET_SETTINGS, "ProfileType 0",
         BUILD + "Expected attribute 'ProfileIndex' to follow attribute 'ProfileType'.\nReached end of message "
                 "string.\n\n"},
        {GET_SETTINGS, "ProfileType 0 ProfileIndex 1 ProfileIndex 2",
         BUILD + "Attribute 'ProfileIndex' is given more than once.\n\n"},
        {GET_DEFAULTS, "", BUILD + "Expected attribute 'ProfileType'.\n\n"},
        {GET_DEFAULTS, "ProfileType 1 ProfileIndex 2", BUILD + "Unknown attribute 'ProfileIndex' found.\n\n"},
        {GET_LIST, "ProfileType 1", BUILD + "Unknown attribute 'ProfileType' found.\n\n"},
        // The QoS chains.
        {CREATE,
         "ProfileType 0 ReqTrafficClass 1 ReqMaxUplinkBitrate 2 ReqMaxDownlinkBitrate 3 ReqGtdUplinkBitrate 4 "
         "ReqGtdDownlinkBitrate 5 ReqMaxSduSize 7",
         BUILD + "Expected attribute 'ReqQosDeliveryOrder' to follow attribute 'ReqGtdDownlinkBitrate'.\nAttribute "
                 "found was 'ReqMaxSduSize'.\n\n"},
        {MODIFY, "ProfileType 0 ProfileIndex 1 ApnName a ReqMaxSduSize 7",
         BUILD + "Expected attribute 'ReqMaxSduSize' to follow attribute 'ReqQosDeliveryOrder'.\nPrevious attribute "
                 "was 'ApnName'.\n\n"},
        {CREATE, "ProfileType 0 MinPrecedenceClass 1",
         BUILD + "Expected attribute 'MinDelayClass' to follow attribute 'MinPrecedenceClass'.\nReached end of "
                 "message string.\n\n"},
        {CREATE, "ProfileType 0 " + GPRS_REQ + " ReqDelayClass 9",
         BUILD + "Expected attribute 'ReqDelayClass' to follow attribute 'ReqPrecedenceClass'.\nPrevious attribute "
                 "was 'ReqMeanThroughputClass'.\n\n"},
        {CREATE, "ProfileType 0 " + GPRS_REQ + " " + GPRS_REQ,
         BUILD + "Attribute 'ReqPrecedenceClass' is given more than once.\n\n"},
        // Values.
        {CREATE, "ProfileType 0 ApnName a ApnName b", BUILD + "Attribute 'ApnName' is given more than once.\n\n"},
        {CREATE, "ProfileType ip", BUILD + "Attribute 'ProfileType' has the value 'ip', which is not an integer.\n\n"},
        {MODIFY, "ProfileType 0 ProfileIndex first",
         BUILD + "Attribute 'ProfileIndex' has the value 'first', which is not an integer.\n\n"},
        {CREATE, "ProfileType 0 ReqTrafficClass x",
         BUILD + "Attribute 'ReqTrafficClass' has the value 'x', which is not an integer.\n\n"},
        {CREATE, "ProfileType 0 PrimaryDnsIpv4AddrPref 1.2.3", ipv4},
        {MODIFY, "ProfileType 0 ProfileIndex 1 Ipv6AddrPref 1:2:3", ipv6},
        {CREATE, "ProfileType 0 ApnName " + tooLong + " ProfileName " + std::string(600, 'n'),
         BUILD + "Attribute 'ProfileName' would make the message longer than 65535 bytes.\n\n"},
    };
    for (const Case& c : cases) {
        // Only the first 80 characters of the attributes go into a failure message, because some
        // cases are over 65000 characters long.
        EXPECT_EQ(RefusalOf(c.name, c.attributes), c.warning) << c.name << " " << c.attributes.substr(0, 80);
    }
}

TEST(WdsProfileRequests, PrintShowsEveryParameterAndMasksThePassword) {
    auto m = BuildRequest(CREATE,
                          "ProfileType 1 ProfileName work PdpType 0 ApnName NULL PrimaryDnsIpv4AddrPref "
                          "10.1.2.3 " +
                              GPRS_MIN + " Username me Password hunter2 Ipv6AddrPref 2001:db8:0:0:0:0:0:1");
    ASSERT_TRUE(m);
    const std::string printed = Printed(*m);
    // The print follows pack order. The IPv6 address prints in upper case with every leading zero,
    // though it was given shortened. The GPRS record prints as one TLV. The password shows only
    // asterisks.
    EXPECT_EQ(printed,
              "QMI_WDS_CREATE_PROFILE_REQ\n{\n"
              "  ProfileTypeTlv\n    ProfileType 1\n"
              "  ProfileNameTlv\n    ProfileName work\n"
              "  PdpTypeTlv\n    PdpType 0\n"
              "  ApnNameTlv\n    ApnName NULL\n"
              "  PrimaryDnsIpv4AddrPrefTlv\n    PrimaryDnsIpv4AddrPref 10.1.2.3\n"
              "  GprsMinimumQosTlv\n    MinPrecedenceClass 1\n    MinDelayClass 2\n    MinReliabilityClass 3\n"
              "    MinPeakThroughputClass 4\n    MinMeanThroughputClass 5\n"
              "  UsernameTlv\n    Username me\n"
              "  PasswordTlv\n    Password ********\n"
              "  Ipv6AddrPrefTlv\n    Ipv6AddrPref 2001:0DB8:0000:0000:0000:0000:0000:0001\n"
              "}\n\n");
    // A second check, independent of the exact print above, that the password text appears
    // nowhere.
    EXPECT_EQ(printed.find("hunter2"), std::string::npos);

    auto modify = BuildRequest(MODIFY, "ProfileType 0 ProfileIndex 3 " + UMTS_REQ + " Password x");
    ASSERT_TRUE(modify);
    // Modify prints type and index under one ProfileIdentifierTlv, and the whole UMTS record under
    // one TLV with the Req names.
    EXPECT_EQ(Printed(*modify),
              "QMI_WDS_MODIFY_PROFILE_SETTINGS_REQ\n{\n"
              "  ProfileIdentifierTlv\n    ProfileType 0\n    ProfileIndex 3\n"
              "  UmtsRequestedQosTlv\n    ReqTrafficClass 1\n    ReqMaxUplinkBitrate 2\n    ReqMaxDownlinkBitrate 3\n"
              "    ReqGtdUplinkBitrate 4\n    ReqGtdDownlinkBitrate 5\n    ReqQosDeliveryOrder 6\n"
              "    ReqMaxSduSize 7\n    ReqSduErrorRatio 8\n    ReqResidualBerRatio 9\n"
              "    ReqDeliveryErroneousSdu 10\n    ReqTransferDelay 11\n    ReqTrafficHandlingPriority 12\n"
              "  PasswordTlv\n    Password ********\n"
              "}\n\n");

    struct Case {
        const char* name;
        const char* attributes;
        std::string printed;
    };
    const Case others[] = {
        {DELETE, "ProfileType 0 ProfileIndex 1",
         "QMI_WDS_DELETE_PROFILE_REQ\n{\n  ProfileIdentifierTlv\n    ProfileType 0\n    ProfileIndex 1\n}\n\n"},
        {GET_SETTINGS, "ProfileType 0 ProfileIndex 1",
         "QMI_WDS_GET_PROFILE_SETTINGS_REQ\n{\n  ProfileIdentifierTlv\n    ProfileType 0\n    ProfileIndex 1\n}\n\n"},
        {GET_DEFAULTS, "ProfileType 1",
         "QMI_WDS_GET_DEFAULT_SETTINGS_REQ\n{\n  ProfileTypeTlv\n    ProfileType 1\n}\n\n"},
        {GET_LIST, "", "QMI_WDS_GET_PROFILE_LIST_REQ\n{}\n\n"},
    };
    for (const Case& c : others) {
        auto r = BuildRequest(c.name, c.attributes);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(Printed(*r), c.printed);
    }
}

TEST(WdsProfileResponses, CreateModifyDelete) {
    // The create response's TLV 01 carries the new profile's type, 0, and index, 3.
    auto created = ReceiveWds(0x0027, Concat({RESULT_OK, {0x01, 0x02, 0x00, 0x00, 0x03}}));
    ASSERT_TRUE(created);
    auto& c = As<WDSCreateProfileRsp>(created);
    EXPECT_EQ(c.GetResultCode(), 0);
    EXPECT_EQ(c.GetErrorCode(), 0);
    EXPECT_EQ(c.GetProfileType(), 0);
    EXPECT_EQ(c.GetProfileIndex(), 3);
    EXPECT_EQ(Printed(c), "QMI_WDS_CREATE_PROFILE_RESP\n{\n" + RESULT_OK_PRINTED +
                              "  ProfileIdentifierTlv\n    ProfileType 0\n    ProfileIndex 3\n}\n\n");

    auto failed = ReceiveWds(0x0027, {0x02, 0x04, 0x00, 0x01, 0x00, 0x0E, 0x00});
    ASSERT_TRUE(failed);
    EXPECT_EQ(As<WDSCreateProfileRsp>(failed).GetResultCode(), 1);
    EXPECT_EQ(As<WDSCreateProfileRsp>(failed).GetErrorCode(), 14);
    // With only a failing result TLV, the identifier TLV is absent and both getters report 0xFF.
    EXPECT_EQ(As<WDSCreateProfileRsp>(failed).GetProfileType(), 0xFF);
    EXPECT_EQ(As<WDSCreateProfileRsp>(failed).GetProfileIndex(), 0xFF);

    // Modify and delete responses carry only the result TLV. For both, an empty response reads
    // 0xFFFF for result and error.
    for (uint16_t id : {uint16_t{0x0028}, uint16_t{0x0029}}) {
        auto ok = ReceiveWds(id, RESULT_OK);
        auto none = ReceiveWds(id, {});
        ASSERT_TRUE(ok && none);
        if (id == 0x0028) {
            EXPECT_EQ(As<WDSModifyProfileSettingsRsp>(ok).GetResultCode(), 0);
            EXPECT_EQ(As<WDSModifyProfileSettingsRsp>(none).GetResultCode(), 0xFFFF);
            EXPECT_EQ(As<WDSModifyProfileSettingsRsp>(none).GetErrorCode(), 0xFFFF);
            EXPECT_EQ(Printed(*ok), "QMI_WDS_MODIFY_PROFILE_SETTINGS_RESP\n{\n" + RESULT_OK_PRINTED + "}\n\n");
        } else {
            EXPECT_EQ(As<WDSDeleteProfileRsp>(ok).GetResultCode(), 0);
            EXPECT_EQ(As<WDSDeleteProfileRsp>(none).GetResultCode(), 0xFFFF);
            EXPECT_EQ(As<WDSDeleteProfileRsp>(none).GetErrorCode(), 0xFFFF);
            EXPECT_EQ(Printed(*ok), "QMI_WDS_DELETE_PROFILE_RESP\n{\n" + RESULT_OK_PRINTED + "}\n\n");
        }
    }
}

TEST(WdsProfileResponses, ProfileList) {
    struct Entry {
        uint8_t type, index;
        std::string name;
    };
    struct Case {
        Bytes tlvs;
        bool present;
        uint8_t count;
        std::vector<Entry> entries;
        std::string printedList;
        std::vector<std::string> warnings;
    };
    // TLV 01 holds a one-byte count, then each entry as type, index, name length and name. In the
    // third case the length 10 is 1 + (3 + 3 for abc) + (3 + 0). The first two cases separate a
    // missing TLV from one with count 0, and only the present flag tells them apart.
    const Case cases[] = {
        {RESULT_OK, false, 0, {}, "", {}},
        {Concat({RESULT_OK, {0x01, 0x01, 0x00, 0x00}}), true, 0, {}, "  ProfileListTlv\n    NumInstances 0\n", {}},
        {Concat({RESULT_OK, {0x01, 0x0A, 0x00, 0x02, 0x00, 0x01, 0x03, 'a', 'b', 'c', 0x01, 0x02, 0x00}}),
         true,
         2,
         {{0, 1, "abc"}, {1, 2, ""}},
         "  ProfileListTlv\n    NumInstances 2\n"
         "    ProfileType 0\n    ProfileIndex 1\n    ProfileNameLen 3\n    ProfileName abc\n"
         "    ProfileType 1\n    ProfileIndex 2\n    ProfileNameLen 0\n    ProfileName \n",
         {}},
        // Arriving twice: the later list replaces the earlier one.
        {Concat(
             {RESULT_OK, {0x01, 0x05, 0x00, 0x01, 0x00, 0x01, 0x01, 'a'}, {0x01, 0x04, 0x00, 0x01, 0x01, 0x02, 0x00}}),
         true,
         1,
         {{1, 2, ""}},
         "  ProfileListTlv\n    NumInstances 1\n"
         "    ProfileType 1\n    ProfileIndex 2\n    ProfileNameLen 0\n    ProfileName \n",
         {}},
        // Cut short: the entry whose name is cut is not kept, and the count says so.
        {Concat({RESULT_OK, {0x01, 0x06, 0x00, 0x01, 0x04, 0x05, 0x03, 'x'}}),
         true,
         0,
         {},
         "  ProfileListTlv\n    NumInstances 0\n",
         {"Warning: tlv cut short:\nTlv type '0x1' of QMI_WDS_GET_PROFILE_LIST_RSP holds 0 whole entries of the 1 its "
          "count gives; the count is taken as 0.\n\n"}},
    };
    for (const Case& c : cases) {
        NoticeCapture capture;
        auto m = ReceiveWds(0x002A, c.tlvs);
        ASSERT_TRUE(m);
        EXPECT_EQ(capture.StatusTexts(), c.warnings);
        auto& r = As<WDSGetProfileListRsp>(m);
        EXPECT_EQ(r.GetResultCode(), 0);
        EXPECT_EQ(r.IsProfileList(), c.present);
        // The count reported is the number of whole entries kept, so it is 0 in the cut-short case
        // although the TLV claims 1.
        EXPECT_EQ(r.GetNumInstances(), c.count);
        const auto list = r.GetProfileList();
        ASSERT_EQ(list.size(), c.entries.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]->ProfileType, c.entries[i].type);
            EXPECT_EQ(list[i]->ProfileIndex, c.entries[i].index);
            EXPECT_EQ(list[i]->ProfileNameLen, c.entries[i].name.size());
            EXPECT_EQ(list[i]->ProfileName, c.entries[i].name);
        }
        // An entry with an empty name still prints its ProfileName line, with nothing after the
        // space.
        EXPECT_EQ(Printed(r), "QMI_WDS_GET_PROFILE_LIST_RESP\n{\n" + RESULT_OK_PRINTED + c.printedList + "}\n\n");
    }
}

// The two settings responses read and print alike.
TEST(WdsProfileResponses, SettingsAbsentValues) {
    for (uint16_t id : {uint16_t{0x002B}, uint16_t{0x002C}}) {
        auto m = ReceiveWds(id, {});
        ASSERT_TRUE(m);
        // Both response types share the ProfileSettings base, so one reference checks either. The
        // cast gives both arms of the conditional the same type.
        const wdsprofile::ProfileSettings& s =
            id == 0x002B ? static_cast<wdsprofile::ProfileSettings&>(As<WDSGetProfileSettingsRsp>(m))
                         : As<WDSGetDefaultSettingsRsp>(m);
        EXPECT_FALSE(s.ProfileNameTlv.IsPresent());
        // Absent one-byte fields read 0xFF and four-byte ones 0xFFFFFFFF. The IPv4 value is 0, and
        // the strings and IPv6 groups are empty.
        EXPECT_EQ(s.PdpTypeTlv.PdpType, 0xFF);
        EXPECT_EQ(s.AuthPrefTlv.AuthPref, 0xFF);
        EXPECT_EQ(s.PcscfAddrUsingPcoTlv.PcscfAddrUsingPco, 0xFF);
        EXPECT_EQ(s.UmtsRequestedQosTlv.TrafficClass, 0xFF);
        EXPECT_EQ(s.UmtsMinimumQosTlv.TrafficHandlingPriority, 0xFFFFFFFFu);
        EXPECT_EQ(s.GprsRequestedQosTlv.PrecedenceClass, 0xFFFFFFFFu);
        EXPECT_EQ(s.GprsMinimumQosTlv.MeanThroughputClass, 0xFFFFFFFFu);
        EXPECT_EQ(s.PrimaryDnsIpv4AddrPrefTlv.PrimaryDnsIpv4AddrPref.value, 0u);
        EXPECT_TRUE(s.ApnNameTlv.ApnName.empty());
        EXPECT_TRUE(s.Ipv6AddrPrefTlv.Ipv6AddrPref.groups.empty());
        const std::string title =
            id == 0x002B ? "QMI_WDS_GET_PROFILE_SETTINGS_RESP" : "QMI_WDS_GET_DEFAULT_SETTINGS_RESP";
        // With no TLVs, nothing prints, not even the result.
        EXPECT_EQ(Printed(*m), title + "\n{\n}\n\n");
        auto ok = ReceiveWds(id, RESULT_OK);
        // A result TLV alone prints only itself, and the absent settings stay hidden.
        EXPECT_EQ(Printed(*ok), title + "\n{\n" + RESULT_OK_PRINTED + "}\n\n");
    }
}

TEST(WdsProfileResponses, SettingsReadEachTlv) {
    // Type 0x1c, the password, is unknown to these responses, so it is skipped with this warning.
    const std::string pwdSkipped = "Warning: unknown tlv found:\nUnknown tlv type '0x1c' found.\n\n";
    struct Case {
        Bytes tlvs;
        std::string printed;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {TlvBytes(0x15, {0x03, 0x02, 0x01, 0x0A}),
         "  PrimaryDnsIpv4AddrPrefTlv\n    PrimaryDnsIpv4AddrPref 10.1.2.3\n",
         {}},
        {TlvBytes(0x22, IPV6_VALUE),
         "  Ipv6AddrPrefTlv\n    Ipv6AddrPref 2001:0DB8:0000:0000:0000:0000:0000:0001\n",
         {}},
        {TlvBytes(0x20, IPV6_VALUE),
         "  PrimaryDnsIpv6AddrPrefTlv\n    PrimaryDnsIpv6AddrPref 2001:0DB8:0000:0000:0000:0000:0000:0001\n",
         {}},
        {TlvBytes(0x20, {1, 2, 3, 4}),
         "  PrimaryDnsIpv6AddrPrefTlv\n    PrimaryDnsIpv6AddrPref \n",
         {"Warning: unable to print IPv6 address:\nAddresses should contain 16 bytes.\nThe buffer recieved "
          "contained 4 bytes.\n\n"}},
        // An odd last byte is consumed with its TLV and dropped.
        {Concat({TlvBytes(0x21, {1, 2, 3}), TlvBytes(0x11, {4})}),
         "  PdpTypeTlv\n    PdpType 4\n  SecondaryDnsIpv6AddrPrefTlv\n    SecondaryDnsIpv6AddrPref \n",
         {"Warning: unable to print IPv6 address:\nAddresses should contain 16 bytes.\nThe buffer recieved "
          "contained 2 bytes.\n\n"}},
        {TlvBytes(0x10, {}), "  ProfileNameTlv\n    ProfileName NULL\n", {}},
        {Concat({TlvBytes(0x14, {'a', 'p', 'n'}), TlvBytes(0x1B, {'m', 'e'})}),
         "  ApnNameTlv\n    ApnName apn\n  UsernameTlv\n    Username me\n",
         {}},
        {TlvBytes(0x1A, GPRS_VALUE),
         "  GprsMinimumQosTlv\n    MinPrecedenceClass 1\n    MinDelayClass 2\n    MinReliabilityClass 3\n"
         "    MinPeakThroughputClass 4\n    MinMeanThroughputClass 5\n",
         {}},
        {TlvBytes(0x19, GPRS_VALUE),
         "  GprsRequestedQosTlv\n    ReqPrecedenceClass 1\n    ReqDelayClass 2\n    ReqReliabilityClass 3\n"
         "    ReqPeakThroughputClass 4\n    ReqMeanThroughputClass 5\n",
         {}},
        {TlvBytes(0x18, UMTS_VALUE),
         "  UmtsMinimumQosTlv\n    MinTrafficClass 1\n    MinMaxUplinkBitrate 2\n    MinMaxDownlinkBitrate 3\n"
         "    MinGtdUplinkBitrate 4\n    MinGtdDownlinkBitrate 5\n    MinQosDeliveryOrder 6\n    MinMaxSduSize 7\n"
         "    MinSduErrorRatio 8\n    MinResidualBerRatio 9\n    MinDeliveryErroneousSdu 10\n"
         "    MinTransferDelay 11\n    MinTrafficHandlingPriority 12\n",
         {}},
        // The password TLV has no reader: it is skipped and never printed.
        {Concat({TlvBytes(0x1B, {'u'}), TlvBytes(0x1C, {'h', 'u', 'n', 't', 'e', 'r', '2'}), TlvBytes(0x1D, {1}),
                 TlvBytes(0x1E, {1, 0, 0, 0x7F}), TlvBytes(0x1F, {0})}),
         "  UsernameTlv\n    Username u\n  AuthPrefTlv\n    AuthPref 1\n  Ipv4AddrPrefTlv\n    Ipv4AddrPref 127.0.0.1\n"
         "  PcscfAddrUsingPcoTlv\n    PcscfAddrUsingPco 0\n",
         {pwdSkipped}},
    };
    // Every case runs against both settings responses, which must read and print alike.
    for (uint16_t id : {uint16_t{0x002B}, uint16_t{0x002C}}) {
        const std::string title =
            id == 0x002B ? "QMI_WDS_GET_PROFILE_SETTINGS_RESP" : "QMI_WDS_GET_DEFAULT_SETTINGS_RESP";
        for (const Case& c : cases) {
            NoticeCapture capture;
            auto m = ReceiveWds(id, Concat({RESULT_OK, c.tlvs}));
            ASSERT_TRUE(m);
            EXPECT_EQ(Printed(*m), title + "\n{\n" + RESULT_OK_PRINTED + c.printed + "}\n\n");
            // Warnings are compared exactly, so an unexpected warning or a missing one fails the
            // case.
            EXPECT_EQ(capture.StatusTexts(), c.warnings) << c.printed;
        }
    }
}

TEST(WdsProfileResponses, SettingsFieldsAsRead) {
    auto m = ReceiveWds(0x002B, Concat({RESULT_OK, TlvBytes(0x17, UMTS_VALUE), TlvBytes(0x22, IPV6_VALUE),
                                        TlvBytes(0x15, {0x03, 0x02, 0x01, 0x0A})}));
    ASSERT_TRUE(m);
    auto& r = As<WDSGetProfileSettingsRsp>(m);
    // The length is kept as read, 33, the size of the UMTS record.
    EXPECT_EQ(r.UmtsRequestedQosTlv.length, 33);
    EXPECT_EQ(r.UmtsRequestedQosTlv.TrafficClass, 1);
    EXPECT_EQ(r.UmtsRequestedQosTlv.MaxSduSize, 7u);
    EXPECT_EQ(r.UmtsRequestedQosTlv.TrafficHandlingPriority, 12u);
    // Groups are stored as they travel, last group first, each taken from two little-endian bytes:
    // 01 00 gives 0x0001 and B8 0D gives 0x0DB8.
    EXPECT_EQ(r.Ipv6AddrPrefTlv.Ipv6AddrPref.groups, (std::vector<uint16_t>{0x0001, 0, 0, 0, 0, 0, 0x0DB8, 0x2001}));
    // The bytes 03 02 01 0A read as a little-endian 32-bit value give 0x0A010203, which prints as
    // 10.1.2.3.
    EXPECT_EQ(r.PrimaryDnsIpv4AddrPrefTlv.PrimaryDnsIpv4AddrPref.value, 0x0A010203u);
    // Only the requested UMTS record arrived, so the minimum one is not present.
    EXPECT_FALSE(r.UmtsMinimumQosTlv.IsPresent());
}
