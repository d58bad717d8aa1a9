/* SPDX-License-Identifier: MIT */
// QMI_DMS_GET_MSISDN: asks for the voice number (MSISDN) of the subscription, answered as text.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Has no fields; Unpack always returns false.
class DMSGetMsisdnReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_MSISDN_REQ";
    static constexpr MessageKey KEY = 0x02000024;

    DMSGetMsisdnReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Decoded and printed only, since Build and Pack always return false.
class DMSGetMsisdnRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_MSISDN_RSP";
    static constexpr MessageKey KEY = 0x02020024;

    ResultCodeTlvType ResultCodeTlv;
    // TLV type 0x01 holding the number as text rather than as digits in an integer.
    struct VoiceNumberTlvType : Tlv<0x01> {
        std::string VoiceNumber;
        // The tie hands generic code a reference to VoiceNumber, so reading fills it in place.
        auto Fields() { return std::tie(VoiceNumber); }
        // Label 0 names the TLV; label 1 labels VoiceNumber.
        static constexpr const char* LABELS[] = {"  VoiceNumberTlv", "    VoiceNumber "};
    } VoiceNumberTlv;

    DMSGetMsisdnRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
