/* SPDX-License-Identifier: MIT */
// QMI_DMS_GET_POWER_STATE: asks for the power status and the battery level.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// The request has no fields, and Unpack always returns false.
class DMSGetPowerStateReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_POWER_STATE_REQ";
    static constexpr MessageKey KEY = 0x02000026;

    DMSGetPowerStateReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Response with result code and power state. Build and Pack always return false.
class DMSGetPowerStateRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_POWER_STATE_RSP";
    static constexpr MessageKey KEY = 0x02020026;

    ResultCodeTlvType ResultCodeTlv;
    // TLV type 0x01 with two one-byte fields, in the order given by Fields().
    struct PowerStateTlvType : Tlv<0x01> {
        // Both bytes start at 0xFF and keep it until a read overwrites them.
        uint8_t PowerStatus = 0xFF;
        uint8_t BatteryLvl = 0xFF;
        auto Fields() { return std::tie(PowerStatus, BatteryLvl); }
        // Label 0 names the TLV; labels 1 and 2 follow PowerStatus and BatteryLvl.
        static constexpr const char* LABELS[] = {"  PowerStateTlv", "    PowerStatus ", "    BatteryLvl "};
    } PowerStateTlv;

    DMSGetPowerStateRsp();
    // No presence check exists on this response, so both getters return the stored bytes, 0xFF on
    // a fresh object, whether or not the TLV arrived.
    virtual uint8_t GetPowerStatus() const { return PowerStateTlv.PowerStatus; }
    virtual uint8_t GetBatteryLvl() const { return PowerStateTlv.BatteryLvl; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
