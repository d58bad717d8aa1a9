/* SPDX-License-Identifier: MIT */
// QMI_DMS_UIM_UNBLOCK_PIN: unblocks the SIM's blocked PIN1 or PIN2 with its PUK
// and sets a new PIN.
#pragma once

#include "core/parsingandlogic/catalogue.h"
#include "core/parsingandlogic/pinchain.h"
#include "core/parsingandlogic/retriesleft.h"

class DMSUimUnblockPinReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_UNBLOCK_PIN_REQ";
    // Registered by value, so it must differ from every KEY in the catalogue. Only the name
    // creator uses NAME.
    static constexpr MessageKey KEY = 0x02000029;

    struct PinUnblockInfoTlvType : PinChainTlv<PinUnblockInfoTlvType> {
        uint8_t PinId = 0;
        CountedSecret PukValue;
        CountedSecret NewPinValue;
        // Fields() fixes the wire order PinId, PukValue, NewPinValue. LABELS[1..3] must follow
        // that order after the title in LABELS[0].
        auto Fields() { return std::tie(PinId, PukValue, NewPinValue); }
        static constexpr const char* LABELS[] = {"  PinUnblockInfoTlv", "    PinId ", "    PukValue ",
                                                 "    NewPinValue "};
    } PinUnblockInfoTlv;

    DMSUimUnblockPinReq();
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    // Always false, so a received buffer with this KEY gives null from the factory.
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

class DMSUimUnblockPinRsp : public Message, public RetriesLeftGetters<DMSUimUnblockPinRsp> {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_UNBLOCK_PIN_RSP";
    static constexpr MessageKey KEY = 0x02020029;

    ResultCodeTlvType ResultCodeTlv;
    // GetTlvMap reads only this TLV and the result code for this response.
    RetriesLeftTlvType<false> RetriesLeftTlv;

    DMSUimUnblockPinRsp();
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    // Build and Pack return false, so the factory rejects text naming this response with a
    // warning.
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
