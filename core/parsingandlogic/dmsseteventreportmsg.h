/* SPDX-License-Identifier: MIT */
// QMI_DMS_SET_EVENT_REPORT: asks the modem to report changes of its power
// state, battery level and PIN state; QMI_DMS_EVENT_REPORT_IND carries them.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Built from attributes through GetAttributeMap and then packed. Unpack always returns false.
class DMSSetEventReportReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_SET_EVENT_REPORT_REQ";
    static constexpr MessageKey KEY = 0x02000001;

    // Optional TLV 0x10, a single byte.
    struct PowerStateReportingTlvType : Tlv<0x10> {
        // Reached by the attribute PowerStateReportMode, not by this field name.
        uint8_t ReportPowerState = 0;
        auto Fields() { return std::tie(ReportPowerState); }
        static constexpr const char* LABELS[] = {"  PowerStateReportingTlv", "    ReportPowerState "};
    } PowerStateReportingTlv;
    // Optional TLV 0x11, filled by two linked attributes.
    struct BatteryLvlReportLimitsTlvType : Tlv<0x11> {
        // Field order matters: the attribute map's ChainLink<1> points at the second field,
        // BatteryLvlUpperLimit, so reordering these fields breaks that link.
        uint8_t BatteryLvlLowerLimit = 0;
        uint8_t BatteryLvlUpperLimit = 0;
        auto Fields() { return std::tie(BatteryLvlLowerLimit, BatteryLvlUpperLimit); }
        static constexpr const char* LABELS[] = {"  BatteryLvlReportLimitsTlv", "    BatteryLvlLowerLimit ",
                                                 "    BatteryLvlUpperLimit "};
    } BatteryLvlReportLimitsTlv;
    // Optional TLV 0x12, set by the ReportPinState attribute.
    struct PinStateReportingTlvType : Tlv<0x12> {
        // Defaults to 0 on a fresh request, like the other request fields.
        uint8_t ReportPinState = 0;
        auto Fields() { return std::tie(ReportPinState); }
        static constexpr const char* LABELS[] = {"  PinStateReportingTlv", "    ReportPinState "};
    } PinStateReportingTlv;

    DMSSetEventReportReq();
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Carries only the result code. Build and Pack always return false.
class DMSSetEventReportRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_SET_EVENT_REPORT_RSP";
    static constexpr MessageKey KEY = 0x02020001;

    ResultCodeTlvType ResultCodeTlv;

    DMSSetEventReportRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};

// Sent by the modem, so it is only decoded and printed. Build and Pack always return false.
class DMSEventReportInd : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_EVENT_REPORT_IND";
    static constexpr MessageKey KEY = 0x02040001;

    // TLV 0x10 has the same two bytes, in the same order, as the power-state response's 0x01 TLV,
    // but a different type number.
    struct PowerStateTlvType : Tlv<0x10> {
        // Every indication field starts at 0xFF and keeps it unless its TLV arrives.
        uint8_t PowerStatus = 0xFF;
        uint8_t BatteryLvl = 0xFF;
        auto Fields() { return std::tie(PowerStatus, BatteryLvl); }
        static constexpr const char* LABELS[] = {"  PowerStateTlv", "    PowerStatus ", "    BatteryLvl "};
    } PowerStateTlv;
    // TLV 0x11: PIN1 status byte, then the two retry counters, in the order given by Fields().
    struct Pin1StatusTlvType : Tlv<0x11> {
        uint8_t Pin1Status = 0xFF;
        uint8_t Pin1VerifyRetriesLeft = 0xFF;
        uint8_t Pin1UnblockRetriesLeft = 0xFF;
        auto Fields() { return std::tie(Pin1Status, Pin1VerifyRetriesLeft, Pin1UnblockRetriesLeft); }
        static constexpr const char* LABELS[] = {"  Pin1StatusTlv", "    Pin1Status ", "    Pin1VerifyRetriesLeft ",
                                                 "    Pin1UnblockRetriesLeft "};
    } Pin1StatusTlv;
    // TLV 0x12 mirrors 0x11 for PIN2, with the same three bytes in the same order.
    struct Pin2StatusTlvType : Tlv<0x12> {
        uint8_t Pin2Status = 0xFF;
        uint8_t Pin2VerifyRetriesLeft = 0xFF;
        uint8_t Pin2UnblockRetriesLeft = 0xFF;
        auto Fields() { return std::tie(Pin2Status, Pin2VerifyRetriesLeft, Pin2UnblockRetriesLeft); }
        static constexpr const char* LABELS[] = {"  Pin2StatusTlv", "    Pin2Status ", "    Pin2VerifyRetriesLeft ",
                                                 "    Pin2UnblockRetriesLeft "};
    } Pin2StatusTlv;

    DMSEventReportInd();
    // Each Is* test reports whether its TLV was filled. The Get* methods after it return the
    // stored bytes either way, so test first.
    virtual bool IsPowerState() const { return PowerStateTlv.IsPresent(); }
    // Returns 0xFF if the power-state TLV never arrived.
    virtual uint8_t GetPowerStatus() const { return PowerStateTlv.PowerStatus; }
    virtual uint8_t GetBatteryLvl() const { return PowerStateTlv.BatteryLvl; }
    // Guards the next three getters; without it they return 0xFF defaults.
    virtual bool IsPin1Status() const { return Pin1StatusTlv.IsPresent(); }
    virtual uint8_t GetPin1Status() const { return Pin1StatusTlv.Pin1Status; }
    virtual uint8_t GetPin1VerifyRetriesLeft() const { return Pin1StatusTlv.Pin1VerifyRetriesLeft; }
    virtual uint8_t GetPin1UnblockRetriesLeft() const { return Pin1StatusTlv.Pin1UnblockRetriesLeft; }
    // Guards the PIN2 getters in the same way.
    virtual bool IsPin2Status() const { return Pin2StatusTlv.IsPresent(); }
    virtual uint8_t GetPin2Status() const { return Pin2StatusTlv.Pin2Status; }
    virtual uint8_t GetPin2VerifyRetriesLeft() const { return Pin2StatusTlv.Pin2VerifyRetriesLeft; }
    virtual uint8_t GetPin2UnblockRetriesLeft() const { return Pin2StatusTlv.Pin2UnblockRetriesLeft; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
