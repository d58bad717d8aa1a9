/* SPDX-License-Identifier: MIT */
// QMI_DMS_UIM_CHANGE_PIN: replaces the SIM's PIN1 or PIN2, proved by the old PIN.
#pragma once

#include "core/parsingandlogic/catalogue.h"
#include "core/parsingandlogic/pinchain.h"
#include "core/parsingandlogic/retriesleft.h"

class DMSUimChangePinReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_CHANGE_PIN_REQ";
    // Registered by value with the factory, whose RegisterKeyCreator asserts when another class
    // already holds the key, so every KEY in the catalogue must be distinct.
    static constexpr MessageKey KEY = 0x0200002A;

    struct PinChangeInfoTlvType : PinChainTlv<PinChangeInfoTlvType> {
        uint8_t PinId = 0;
        CountedSecret OldPinValue;
        CountedSecret NewPinValue;
        // Fields() fixes the wire order PinId, OldPinValue, NewPinValue. LABELS holds the TLV
        // title and then one label per tied field in that same order, so a new field needs a label
        // added in step.
        auto Fields() { return std::tie(PinId, OldPinValue, NewPinValue); }
        static constexpr const char* LABELS[] = {"  PinChangeInfoTlv", "    PinId ", "    OldPinValue ",
                                                 "    NewPinValue "};
    } PinChangeInfoTlv;

    DMSUimChangePinReq();
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    // Always false. CreateFromMsgBuf calls this Unpack directly, so a buffer carrying the
    // request's KEY yields null and a warning.
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

class DMSUimChangePinRsp : public Message, public RetriesLeftGetters<DMSUimChangePinRsp> {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_CHANGE_PIN_RSP";
    static constexpr MessageKey KEY = 0x0202002A;

    ResultCodeTlvType ResultCodeTlv;
    RetriesLeftTlvType<true> RetriesLeftTlv;

    DMSUimChangePinRsp();
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    // Always false, so the factory rejects text naming this response.
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
