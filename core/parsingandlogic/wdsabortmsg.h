/* SPDX-License-Identifier: MIT */
// QMI_WDS_ABORT: aborts a start request still in progress, named by its
// transaction id.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Request only: Unpack refuses, so this message is built from attributes and packed, never read
// back.
class WDSAbortReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_ABORT_REQ";
    static constexpr MessageKey KEY = 0x01000002;

    // One u16 in TLV 0x01; LABELS holds the TLV heading first, then one label per field in Fields
    // order.
    struct TxIdTlvType : Tlv<0x01> {
        // Zero until Build fills it from the TxId attribute.
        uint16_t TxId = 0;
        auto Fields() { return std::tie(TxId); }
        static constexpr const char* LABELS[] = {"  TxIdTlv", "    TxId "};
    } TxIdTlv;

    WDSAbortReq();
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Response only: Build and Pack refuse, and its contents arrive through the readers of GetTlvMap.
class WDSAbortRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_ABORT_RSP";
    static constexpr MessageKey KEY = 0x01020002;

    ResultCodeTlvType ResultCodeTlv;

    WDSAbortRsp();
    // Both getters return the raw fields of ResultCodeTlv without checking that the TLV was
    // received.
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
