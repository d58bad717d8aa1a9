/* SPDX-License-Identifier: MIT */
// QMI_WDS_RESET: resets the state of the wireless data service.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Outgoing side only: Pack builds it, while Unpack returns false, so a buffer can never be decoded
// into it.
class WDSResetReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_RESET_REQ";
    static constexpr MessageKey KEY = 0x01000000;

    WDSResetReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Incoming side only: Build and Pack return false, and ResultCodeTlv, its one field, is filled
// through the reader listed in GetTlvMap.
class WDSResetRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_RESET_RSP";
    static constexpr MessageKey KEY = 0x01020000;

    ResultCodeTlvType ResultCodeTlv;

    WDSResetRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
