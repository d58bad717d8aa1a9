/* SPDX-License-Identifier: MIT */
// QMI_NAS_GET_SIGNAL_STRENGTH: the signal strength the modem receives, on the
// radio interface it was measured on, with further readings per interface.
#pragma once

#include <vector>

#include "core/parsingandlogic/catalogue.h"

class NASGetSignalStrengthReq : public Message {
public:
    static constexpr const char* NAME = "QMI_NAS_GET_SIGNAL_STRENGTH_REQ";
    static constexpr MessageKey KEY = 0x03000020;

    NASGetSignalStrengthReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

class NASGetSignalStrengthRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_NAS_GET_SIGNAL_STRENGTH_RSP";
    static constexpr MessageKey KEY = 0x03020020;

    ResultCodeTlvType ResultCodeTlv;
    struct SignalStrengthTlvType : Tlv<0x01> {
        int8_t SignalStrength = -1;
        uint8_t RadioIf = 0xFF;
        auto Fields() { return std::tie(SignalStrength, RadioIf); }
        static constexpr const char* LABELS[] = {"  SignalStrengthTlv", "    SignalStrength ", "    RadioIf "};
    } SignalStrengthTlv;
    // A u16 count, then that many readings, each a strength and its radio interface.
    struct SignalStrengthListTlvType : Tlv<0x10> {
        struct Entry {
            int8_t SignalStrength = 0;
            uint8_t RadioIf = 0;
        };
        uint16_t NumSignalStrengthListEntries = 0;
        std::vector<Entry> SignalStrengthList;
        static constexpr const char* LABELS[] = {"  SignalStrengthListTlv ", "    NumSignalStrengthListEntries ",
                                                 "    SignalStrength ", "    RadioIf "};
        // The list takes the count's entries, up to the first reading cut short.
        bool Read(tlv::Value& v);
        void Print(std::ostream& os, Message& m, EmptyString empty) const;
    } SignalStrengthListTlv;

    NASGetSignalStrengthRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
