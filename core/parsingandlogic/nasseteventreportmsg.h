/* SPDX-License-Identifier: MIT */
// QMI_NAS_SET_EVENT_REPORT and QMI_NAS_EVENT_REPORT_IND: switches the modem's
// signal-strength report on or off with its thresholds; the report itself.
#pragma once

#include <vector>

#include "core/parsingandlogic/catalogue.h"

class NASSetEventReportReq : public Message {
public:
    static constexpr const char* NAME = "QMI_NAS_SET_EVENT_REPORT_REQ";
    static constexpr MessageKey KEY = 0x03000002;

    // The report flag, a u8 count, then the thresholds (dBm) in the order given.
    struct SignalStrengthIndicatorTlvType : Tlv<0x10> {
        uint8_t ReportSignalStrength = 0xFF;
        uint8_t NumThresholds = 0;
        std::vector<int8_t> Thresholds;
        static constexpr const char* LABELS[] = {"  SignalStrengthIndicatorTlv", "    ReportSignalStrength ",
                                                 "    SignalStrengthThreshold "};
        void Write(MsgBuf& b) const;
        void Print(std::ostream& os, Message& m, EmptyString empty) const;
    } SignalStrengthIndicatorTlv;

    NASSetEventReportReq();
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;

    // Starts the TLV with the flag; a threshold must follow.
    virtual bool SetReportSigStrength(std::string_view value);
    // Appends one threshold, after "ReportSigStrength" and at most 255 of them.
    virtual bool SetSignalStrengthThreshold(std::string_view value);
};

class NASSetEventReportRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_NAS_SET_EVENT_REPORT_RSP";
    static constexpr MessageKey KEY = 0x03020002;

    ResultCodeTlvType ResultCodeTlv;

    NASSetEventReportRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};

class NASEventReportInd : public Message {
public:
    static constexpr const char* NAME = "QMI_NAS_EVENT_REPORT_IND";
    static constexpr MessageKey KEY = 0x03040002;

    struct SignalStrengthTlvType : Tlv<0x10> {
        int8_t SignalStrength = -1;
        uint8_t RadioIf = 0xFF;
        auto Fields() { return std::tie(SignalStrength, RadioIf); }
        static constexpr const char* LABELS[] = {"  SignalStrengthTlv ", "    SignalStrength ", "    RadioIf "};
    } SignalStrengthTlv;

    NASEventReportInd();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
