/* SPDX-License-Identifier: MIT */
// QMI_WDS_STOP_NETWORK_INTERFACE: stops a started connection named by its
// packet-data handle.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Request carrying one TLV, the packet-data handle, which is filled from attribute text by Build;
// Unpack always returns false.
class WDSStopNetworkInterfaceReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_STOP_NETWORK_INTERFACE_REQ";
    static constexpr MessageKey KEY = 0x01000021;

    struct PacketDataHandleTlvType : Tlv<0x01> {
        // Takes the value given for the attribute PktDataHandle, the text name that
        // GetAttributeMap maps to this TLV.
        uint32_t PktDataHandle = 0;
        auto Fields() { return std::tie(PktDataHandle); }
        static constexpr const char* LABELS[] = {"  PacketDataHandleTlv", "    PktDataHandle "};
    } PacketDataHandleTlv;

    WDSStopNetworkInterfaceReq();
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

class WDSStopNetworkInterfaceRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_STOP_NETWORK_INTERFACE_RSP";
    // Control flags 2 (QMI_MSG_RESPONSE) where the request's KEY has 0; service 1 and message id
    // 0x21 are the same.
    static constexpr MessageKey KEY = 0x01020021;

    ResultCodeTlvType ResultCodeTlv;

    WDSStopNetworkInterfaceRsp();
    // Both read fields of ResultCodeTlv, the only TLV that GetTlvMap registers, so they report
    // whatever the read filled in.
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
