/* SPDX-License-Identifier: MIT */
// QMI_WDS_GET_CURRENT_CHANNEL_RATE: asks for the current and the maximum
// transmit and receive channel rates, passed on as the modem gives them.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Request with no TLVs: only Pack and Print are given, and Unpack refuses.
class WDSGetCurrentChannelRateReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_CURRENT_CHANNEL_RATE_REQ";
    static constexpr MessageKey KEY = 0x01000023;

    WDSGetCurrentChannelRateReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Response carrying the result and one TLV of four u32 rates; Build and Pack refuse.
class WDSGetCurrentChannelRateRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_CURRENT_CHANNEL_RATE_RSP";
    static constexpr MessageKey KEY = 0x01020023;

    ResultCodeTlvType ResultCodeTlv;
    // Four u32 in Fields order: current TX, current RX, maximum TX, maximum RX; LABELS adds the
    // heading before them.
    struct ChannelRateTlvType : Tlv<0x01> {
        // Unlike the profile responses, these start at 0, so a response without TLV 0x01 leaves
        // every rate getter returning 0; ChannelRateTlv.IsPresent() tells that apart from reported
        // zeros.
        uint32_t CurrentChannelTXRate = 0;
        uint32_t CurrentChannelRXRate = 0;
        uint32_t MaxChannelTXRate = 0;
        uint32_t MaxChannelRXRate = 0;
        auto Fields() {
            return std::tie(CurrentChannelTXRate, CurrentChannelRXRate, MaxChannelTXRate, MaxChannelRXRate);
        }
        static constexpr const char* LABELS[] = {"  ChannelRateTlv", "    CurrentChannelTXRate ",
                                                 "    CurrentChannelRXRate ", "    MaxChannelTXRate ",
                                                 "    MaxChannelRXRate "};
    } ChannelRateTlv;

    WDSGetCurrentChannelRateRsp();
    // Raw fields of ResultCodeTlv.
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    // Each rate getter returns one field of ChannelRateTlv, without checking that the TLV was
    // received.
    virtual uint32_t GetCurrentChannelTXRate() const { return ChannelRateTlv.CurrentChannelTXRate; }
    virtual uint32_t GetCurrentChannelRXRate() const { return ChannelRateTlv.CurrentChannelRXRate; }
    virtual uint32_t GetMaxChannelTXRate() const { return ChannelRateTlv.MaxChannelTXRate; }
    virtual uint32_t GetMaxChannelRXRate() const { return ChannelRateTlv.MaxChannelRXRate; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
