/* SPDX-License-Identifier: MIT */
// QMI_DMS_UIM_GET_PIN_STATUS: asks for the state of the SIM's PIN1 and PIN2 and
// the attempts left to verify and to unblock each.
#pragma once

#include "core/parsingandlogic/catalogue.h"
#include "core/parsingandlogic/pinstatus.h"

class DMSUimGetPinStatusReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_GET_PIN_STATUS_REQ";
    // Must differ from every other registered KEY, since RegisterKeyCreator asserts on a
    // duplicate.
    static constexpr MessageKey KEY = 0x0200002B;

    DMSUimGetPinStatusReq();
    bool Pack() override;
    // Always false. The factory's buffer path calls this Unpack by name, so it never makes this
    // request from a received buffer.
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

class DMSUimGetPinStatusRsp : public Message, public PinStatusGetters<DMSUimGetPinStatusRsp> {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_GET_PIN_STATUS_RSP";
    static constexpr MessageKey KEY = 0x0202002B;

    ResultCodeTlvType ResultCodeTlv;
    // Each TLV here has a Reader in GetTlvMap and a place in Print, so a TLV added to this class
    // needs both.
    Pin1StatusTlvType<true> Pin1StatusTlv;
    Pin2StatusTlvType<true> Pin2StatusTlv;

    DMSUimGetPinStatusRsp();
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    // Build and Pack both return false, so the factory makes this response only by unpacking a
    // received buffer.
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
