/* SPDX-License-Identifier: MIT */
// QMI_WDS_START_NETWORK_INTERFACE: starts the packet-data connection, with
// thirteen optional preferences.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Request that is filled from attribute text by way of GetAttributeMap and turned into bytes by
// Pack; it can never be read back from bytes, since Unpack always returns false.
class WDSStartNetworkInterfaceReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_START_NETWORK_INTERFACE_REQ";
    // Laid out as in MakeMessageKey: service type 1 (QMI_SERVICE_WDS) in the top byte, control
    // flags 0 (QMI_MSG_REQUEST), message id 0x20 in the low bytes.
    static constexpr MessageKey KEY = 0x01000020;

    struct TechPrefTlvType : Tlv<0x30> {
        uint8_t TechPref = 0;
        // std::tie yields a tuple of references, so generic code reads and writes TechPref in
        // place; every TLV below follows the same pattern.
        auto Fields() { return std::tie(TechPref); }
        // One label for the TLV, indented two spaces, then one per member of Fields, indented
        // four.
        static constexpr const char* LABELS[] = {"  TechPrefTlv", "    TechPref "};
    } TechPrefTlv;
    struct ConfiguredProfileId3gppTlvType : Tlv<0x31> {
        uint8_t Profile3gppIndex = 0;
        auto Fields() { return std::tie(Profile3gppIndex); }
        static constexpr const char* LABELS[] = {"  ConfiguredProfileId3gppTlv", "    Profile3gppIndex "};
    } ConfiguredProfileId3gppTlv;
    struct ConfiguredProfileId3gpp2TlvType : Tlv<0x32> {
        uint8_t Profile3gpp2Index = 0;
        auto Fields() { return std::tie(Profile3gpp2Index); }
        static constexpr const char* LABELS[] = {"  ConfiguredProfileId3gpp2Tlv", "    Profile3gpp2Index "};
    } ConfiguredProfileId3gpp2Tlv;
    struct PrimaryDnsIpv4AddrPrefTlvType : Tlv<0x10> {
        // Like the other address and text fields here, its name matches a label in
        // START_TEXT_FIELDS (sendabletext.h), by which the text builder writes these values and
        // the desktop program checks them.
        Ipv4 PrimaryDnsPref;
        auto Fields() { return std::tie(PrimaryDnsPref); }
        static constexpr const char* LABELS[] = {"  PrimaryDnsIpv4AddrPrefTlv", "    PrimaryDnsPref "};
    } PrimaryDnsIpv4AddrPrefTlv;
    struct SecondaryDnsIpv4AddrPrefTlvType : Tlv<0x11> {
        Ipv4 SecondaryDnsPref;
        auto Fields() { return std::tie(SecondaryDnsPref); }
        static constexpr const char* LABELS[] = {"  SecondaryDnsIpv4AddrPrefTlv", "    SecondaryDnsPref "};
    } SecondaryDnsIpv4AddrPrefTlv;
    struct PrimaryNbnsAddrPrefTlvType : Tlv<0x12> {
        Ipv4 PrimaryNbnsPref;
        auto Fields() { return std::tie(PrimaryNbnsPref); }
        static constexpr const char* LABELS[] = {"  PrimaryNbnsAddrPrefTlv", "    PrimaryNbnsPref "};
    } PrimaryNbnsAddrPrefTlv;
    struct SecondaryNbnsAddrPrefTlvType : Tlv<0x13> {
        Ipv4 SecondaryNbnsPref;
        auto Fields() { return std::tie(SecondaryNbnsPref); }
        static constexpr const char* LABELS[] = {"  SecondaryNbnsAddrPrefTlv", "    SecondaryNbnsPref "};
    } SecondaryNbnsAddrPrefTlv;
    struct ApnNameTlvType : Tlv<0x14> {
        // START_TEXT_FIELDS marks this field Trimmed: REQUEST_TRIM_SET is stripped from both ends,
        // and NULL is written when nothing is left.
        std::string ApnName;
        auto Fields() { return std::tie(ApnName); }
        static constexpr const char* LABELS[] = {"  ApnNameTlv", "    ApnName "};
    } ApnNameTlv;
    struct Ipv4AddrPrefTlvType : Tlv<0x15> {
        Ipv4 Ipv4AddrPref;
        auto Fields() { return std::tie(Ipv4AddrPref); }
        static constexpr const char* LABELS[] = {"  Ipv4AddrPrefTlv", "    Ipv4AddrPref "};
    } Ipv4AddrPrefTlv;
    // Its line comes after Ipv4AddrPref and before Username, the place START_TEXT_BEFORE_AUTH
    // records; being a number, it has no row among the text fields.
    struct AuthPrefTlvType : Tlv<0x16> {
        uint8_t AuthPref = 0;
        auto Fields() { return std::tie(AuthPref); }
        static constexpr const char* LABELS[] = {"  AuthPrefTlv", "    AuthPref "};
    } AuthPrefTlv;
    struct UsernameTlvType : Tlv<0x17> {
        std::string Username;
        auto Fields() { return std::tie(Username); }
        static constexpr const char* LABELS[] = {"  UsernameTlv", "    Username "};
    } UsernameTlv;
    struct PasswordTlvType : Tlv<0x18> {
        // Its label Password is one of the names NamesSecret matches, so MaskedText hides the
        // token that follows it in a status text.
        Secret Password;
        auto Fields() { return std::tie(Password); }
        static constexpr const char* LABELS[] = {"  PasswordTlv", "    Password "};
    } PasswordTlv;
    struct IpFamilyPrefTlvType : Tlv<0x19> {
        uint8_t IpFamilyPref = 0;
        auto Fields() { return std::tie(IpFamilyPref); }
        static constexpr const char* LABELS[] = {"  IpFamilyPrefTlv", "    IpFamilyPref "};
    } IpFamilyPrefTlv;

    WDSStartNetworkInterfaceReq();
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    // Always false, so no buffer is ever read into this request.
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Response that is only read: Build and Pack always return false, and GetTlvMap supplies the
// readers for its TLVs.
class WDSStartNetworkInterfaceRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_START_NETWORK_INTERFACE_RSP";
    // The same service and message id as the request's KEY, with control flags 2
    // (QMI_MSG_RESPONSE), so the two keys differ only in that byte.
    static constexpr MessageKey KEY = 0x01020020;

    ResultCodeTlvType ResultCodeTlv;
    struct PacketDataHandleTlvType : Tlv<0x01> {
        // All ones at construction rather than 0; the stop request's handle field, by contrast,
        // starts at 0.
        uint32_t PktDataHandle = 0xFFFFFFFF;
        auto Fields() { return std::tie(PktDataHandle); }
        static constexpr const char* LABELS[] = {"  PacketDataHandleTlv", "    PktDataHandle "};
    } PacketDataHandleTlv;
    struct CallEndReasonTlvType : Tlv<0x10> {
        uint16_t CallEndReason = 0xFFFF;
        auto Fields() { return std::tie(CallEndReason); }
        static constexpr const char* LABELS[] = {"  CallEndReasonTlv", "    CallEndReason "};
    } CallEndReasonTlv;

    WDSStartNetworkInterfaceRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
