/* SPDX-License-Identifier: MIT */
// QMI_DMS_UIM_VERIFY_PIN: verifies the SIM's PIN1 or PIN2.
#pragma once

#include "core/parsingandlogic/catalogue.h"
#include "core/parsingandlogic/pinchain.h"
#include "core/parsingandlogic/retriesleft.h"

class DMSUimVerifyPinReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_VERIFY_PIN_REQ";
    // Must not collide with any other registered KEY, because RegisterKeyCreator asserts on a
    // duplicate.
    static constexpr MessageKey KEY = 0x02000028;

    // Unlike the other PIN requests, its TLV carries a single secret: the PIN itself.
    struct PinValueTlvType : PinChainTlv<PinValueTlvType> {
        uint8_t PinId = 0;
        CountedSecret PinValue;
        // PinId then PinValue is the order packed and printed. LABELS has one more entry than the
        // fields, with the title first.
        auto Fields() { return std::tie(PinId, PinValue); }
        static constexpr const char* LABELS[] = {"  PinValueTlv", "    PinId ", "    PinValue "};
    } PinValueTlv;

    DMSUimVerifyPinReq();
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    // Always false. The factory's buffer path calls this Unpack by name, so it returns null for
    // the request.
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

class DMSUimVerifyPinRsp : public Message, public RetriesLeftGetters<DMSUimVerifyPinRsp> {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_VERIFY_PIN_RSP";
    static constexpr MessageKey KEY = 0x02020028;

    ResultCodeTlvType ResultCodeTlv;
    // Passes true as the template argument, as ChangePin's response does.
    RetriesLeftTlvType<true> RetriesLeftTlv;

    DMSUimVerifyPinRsp();
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    // Build and Pack return false, so this response only comes from a received buffer.
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
