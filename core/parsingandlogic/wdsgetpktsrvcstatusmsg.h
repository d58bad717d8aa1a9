/* SPDX-License-Identifier: MIT */
// QMI_WDS_GET_PKT_SRVC_STATUS and QMI_WDS_PKT_SRVC_STATUS_IND: the state of the
// packet-data connection, queried or reported by the modem on its own.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Empty request: Pack writes no TLVs and Unpack refuses.
class WDSGetPktSrvcStatusReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_PKT_SRVC_STATUS_REQ";
    static constexpr MessageKey KEY = 0x01000022;

    WDSGetPktSrvcStatusReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Response to the query; Build and Pack refuse, and the two TLVs arrive through GetTlvMap.
class WDSGetPktSrvcStatusRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_PKT_SRVC_STATUS_RSP";
    static constexpr MessageKey KEY = 0x01020022;

    ResultCodeTlvType ResultCodeTlv;
    // One u8 in TLV 0x01; LABELS gives the heading, then the field label.
    struct ConnectionStatusTlvType : Tlv<0x01> {
        // Starts with all bits set, so if TLV 0x01 is missing the member keeps 0xFF rather than 0.
        uint8_t ConnectionStatus = 0xFF;
        auto Fields() { return std::tie(ConnectionStatus); }
        static constexpr const char* LABELS[] = {"  ConnectionStatusTlv", "    ConnectionStatus "};
    } ConnectionStatusTlv;

    WDSGetPktSrvcStatusRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};

// Read-only like the response: Build and Pack refuse, so it is only filled through GetTlvMap.
class WDSPktSrvcStatusInd : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_PKT_SRVC_STATUS_IND";
    static constexpr MessageKey KEY = 0x01040022;

    // Two u8 in TLV 0x01, the status first and then the reconfiguration flag, each 0xFF until
    // read.
    struct PacketServiceStatusTlvType : Tlv<0x01> {
        uint8_t ConnectionStatus = 0xFF;
        uint8_t ReconfigurationRequired = 0xFF;
        auto Fields() { return std::tie(ConnectionStatus, ReconfigurationRequired); }
        static constexpr const char* LABELS[] = {"  PacketServiceStatusTlv", "    ConnectionStatus ",
                                                 "    ReconfigurationRequired "};
    } PacketServiceStatusTlv;
    // TLV 0x10 with one u16 that stays 0xFFFF when the indication omits it.
    struct CallEndReasonTlvType : Tlv<0x10> {
        uint16_t CallEndReason = 0xFFFF;
        auto Fields() { return std::tie(CallEndReason); }
        static constexpr const char* LABELS[] = {"  CallEndReasonTlv", "    CallEndReason "};
    } CallEndReasonTlv;

    WDSPktSrvcStatusInd();
    // The getters cover only PacketServiceStatusTlv; CallEndReason is read from CallEndReasonTlv
    // directly.
    virtual uint8_t GetConnectionStatus() const { return PacketServiceStatusTlv.ConnectionStatus; }
    virtual uint8_t GetReconfigurationRequired() const { return PacketServiceStatusTlv.ReconfigurationRequired; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
