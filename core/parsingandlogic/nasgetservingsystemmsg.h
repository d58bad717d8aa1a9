/* SPDX-License-Identifier: MIT */
// QMI_NAS_GET_SERVING_SYSTEM and its indication: registration and attach
// states, the radio interfaces, roaming, data capabilities and the current PLMN.
#pragma once

#include <string>
#include <vector>

#include "core/parsingandlogic/bytelist.h"
#include "core/parsingandlogic/catalogue.h"

class NASGetServingSystemReq : public Message {
public:
    static constexpr const char* NAME = "QMI_NAS_GET_SERVING_SYSTEM_REQ";
    // Registered by value with the factory, which asserts if another class already took this key.
    static constexpr MessageKey KEY = 0x03000024;

    NASGetServingSystemReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Made only from a received buffer, since Build and Pack below return false.
class NASGetServingSystemRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_NAS_GET_SERVING_SYSTEM_RSP";
    static constexpr MessageKey KEY = 0x03020024;

    // The TLVs below are the indication's too.
    ResultCodeTlvType ResultCodeTlv;
    struct ServingSystemTlvType : Tlv<0x01> {
        // Each state starts at 0xFF and keeps that value unless Read sets it.
        uint8_t RegistrationState = 0xFF;
        uint8_t CsAttachState = 0xFF;
        uint8_t PsAttachState = 0xFF;
        uint8_t RegisteredNetwork = 0xFF;
        // Read from the wire before the list, then overwritten with the value ReadRadioIfs
        // returns.
        uint8_t NumRadioIfs = 0;
        ByteList RadioIfs;
        // Seven labels: the title, one for each of the five scalar fields, and LABELS[6] repeated
        // for every radio interface. Print indexes them by number, so inserting a label shifts all
        // the ones after it.
        static constexpr const char* LABELS[] = {"  ServingSystemTlv ", "    RegistrationState ", "    CsAttachState ",
                                                 "    PsAttachState ",  "    RegisteredNetwork ", "    NumRadioIfs ",
                                                 "    RadioIf "};
        // There is no Fields() here, because the list length comes from a count read earlier in
        // the same TLV.
        bool Read(tlv::Value& v);
        void Print(std::ostream& os, Message& m, EmptyString empty) const;
    } ServingSystemTlv;
    struct RoamingIndicatorTlvType : Tlv<0x10> {
        uint8_t RoamingIndicator = 0xFF;
        // A single fixed byte, so Fields() is enough and LABELS needs only the title and one
        // label.
        auto Fields() { return std::tie(RoamingIndicator); }
        static constexpr const char* LABELS[] = {"  RoamingIndicatorTlv ", "    RoamingIndicator "};
    } RoamingIndicatorTlv;
    struct DataServiceCapTlvType : Tlv<0x11> {
        // The count of DataServiceCaps, which Read overwrites with the value ReadByteList returns.
        uint8_t NumDataServiceCaps = 0;
        ByteList DataServiceCaps;
        static constexpr const char* LABELS[] = {"  DataServiceCapTlv ", "    NumDataServiceCaps ",
                                                 "    DataServiceCap "};
        bool Read(tlv::Value& v);
        void Print(std::ostream& os, Message& m, EmptyString empty) const;
    } DataServiceCapTlv;
    struct CurrentPlmnTlvType : Tlv<0x12> {
        // Both codes stay 0xFFFF until Read sets them.
        uint16_t MobileCountryCode = 0xFFFF;
        uint16_t MobileNetworkCode = 0xFFFF;
        // Read and passed to ReadString, but it has no label and is never printed.
        uint8_t NetworkDescLength = 0;
        std::string NetworkDesc;
        static constexpr const char* LABELS[] = {"  CurrentPlmnTlv ", "    MobileCountryCode ",
                                                 "    MobileNetworkCode ", "    NetworkDesc "};
        bool Read(tlv::Value& v);
        void Print(std::ostream& os, Message& m, EmptyString empty) const;
    } CurrentPlmnTlv;

    NASGetServingSystemRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};

class NASServingSystemInd : public Message {
public:
    // Print uses the title QMI_NAS_SERVING_SYSTEM_IND instead of this NAME.
    static constexpr const char* NAME = "QMI_NAS_GET_SERVING_SYSTEM_IND";
    static constexpr MessageKey KEY = 0x03040024;

    using ServingSystemTlvType = NASGetServingSystemRsp::ServingSystemTlvType;
    using RoamingIndicatorTlvType = NASGetServingSystemRsp::RoamingIndicatorTlvType;
    using DataServiceCapTlvType = NASGetServingSystemRsp::DataServiceCapTlvType;
    using CurrentPlmnTlvType = NASGetServingSystemRsp::CurrentPlmnTlvType;

    // Unlike the response, there is no ResultCodeTlv, and GetTlvMap reads only these four.
    ServingSystemTlvType ServingSystemTlv;
    RoamingIndicatorTlvType RoamingIndicatorTlv;
    DataServiceCapTlvType DataServiceCapTlv;
    CurrentPlmnTlvType CurrentPlmnTlv;

    NASServingSystemInd();
    // As with the response, the factory can neither build the indication from text nor pack it.
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
