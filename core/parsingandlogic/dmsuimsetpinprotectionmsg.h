/* SPDX-License-Identifier: MIT */
// QMI_DMS_UIM_SET_PIN_PROTECTION: enables (1) or disables (0) the protection of
// the SIM's PIN1 or PIN2, proved by the PIN.
#pragma once

#include "core/parsingandlogic/catalogue.h"
#include "core/parsingandlogic/pinchain.h"
#include "core/parsingandlogic/retriesleft.h"

class DMSUimSetPinProtectionReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_SET_PIN_PROTECTION_REQ";
    static constexpr MessageKey KEY = 0x02000027;

    struct PinProtectionInfoTlvType : PinChainTlv<PinProtectionInfoTlvType> {
        uint8_t PinId = 0;
        // Set from the ProtectionSetting attribute through its link in GetAttributeMap, and sent
        // as one byte.
        uint8_t ProtectionSetting = 0;
        CountedSecret PinValue;
        // Wire and print order is PinId, ProtectionSetting, PinValue. LABELS[0] is the title and
        // LABELS[1..3] follow that order, so the two must change together.
        auto Fields() { return std::tie(PinId, ProtectionSetting, PinValue); }
        static constexpr const char* LABELS[] = {"  PinProtectionInfoTlv", "    PinId ", "    ProtectionSetting ",
                                                 "    PinValue "};
    } PinProtectionInfoTlv;

    DMSUimSetPinProtectionReq();
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    // Always false. CreateFromMsgBuf calls it directly, so a buffer with this KEY gives null and a
    // warning.
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

class DMSUimSetPinProtectionRsp : public Message, public RetriesLeftGetters<DMSUimSetPinProtectionRsp> {
public:
    static constexpr const char* NAME = "QMI_DMS_UIM_SET_PIN_PROTECTION_RSP";
    static constexpr MessageKey KEY = 0x02020027;

    ResultCodeTlvType ResultCodeTlv;
    // This response and UnblockPin's pass false as the template argument, where the VerifyPin and
    // ChangePin responses pass true.
    RetriesLeftTlvType<false> RetriesLeftTlv;

    DMSUimSetPinProtectionRsp();
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    // Both return false, so this response can only come from unpacking a received buffer.
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
