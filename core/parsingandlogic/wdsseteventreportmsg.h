/* SPDX-License-Identifier: MIT */
// QMI_WDS_SET_EVENT_REPORT: chooses the reports the data service sends (channel
// rate, transfer statistics, bearer technology, dormancy); QMI_WDS_EVENT_REPORT_IND
// carries them.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Each indicator TLV here is a Tlv<type> holding plain integer fields; Fields() ties them by
// reference so generic code can reach each field in order, and LABELS gives the TLV's name
// followed by one label per field in that same order.
class WDSSetEventReportReq : public Message {
public:
    // NAME is the text one creator is built from and KEY the number another is built from; the
    // constructor also derives service type, message id and control flags from KEY.
    static constexpr const char* NAME = "QMI_WDS_SET_EVENT_REPORT_REQ";
    static constexpr MessageKey KEY = 0x01000001;

    // ReportChannelRate and the three other Report fields each map to a GetAttributeMap entry of
    // the same name.
    struct CurrentChannelRateIndicatorTlvType : Tlv<0x10> {
        // Every field in this header starts as all ones: 0xFF for a byte and 0xFFFFFFFF for a
        // 32-bit word.
        uint8_t ReportChannelRate = 0xFF;
        auto Fields() { return std::tie(ReportChannelRate); }
        // Two-space indent for the TLV name and four for field labels; in each TLV in this header,
        // LABELS has exactly one more entry than Fields() ties.
        static constexpr const char* LABELS[] = {"  CurrentChannelRateIndicatorTlv", "    ReportChannelRate "};
    } CurrentChannelRateIndicatorTlv;
    // StatsPeriod, one byte, comes first in Fields() and StatsMask, four bytes, comes second; the
    // attribute map's ChainLink<1> for StatsMask depends on that order.
    struct TransferStatisticsIndicatorTlvType : Tlv<0x11> {
        uint8_t StatsPeriod = 0xFF;
        uint32_t StatsMask = 0xFFFFFFFF;
        auto Fields() { return std::tie(StatsPeriod, StatsMask); }
        static constexpr const char* LABELS[] = {"  TransferStatisticsIndicatorTlv", "    StatsPeriod ",
                                                 "    StatsMask "};
    } TransferStatisticsIndicatorTlv;
    struct DataBearerTechIndicatorTlvType : Tlv<0x12> {
        uint8_t ReportDataBearerTech = 0xFF;
        auto Fields() { return std::tie(ReportDataBearerTech); }
        static constexpr const char* LABELS[] = {"  DataBearerTechIndicatorTlv", "    ReportDataBearerTech "};
    } DataBearerTechIndicatorTlv;
    struct DormancyStatusIndicatorTlvType : Tlv<0x13> {
        uint8_t ReportDormancyStatus = 0xFF;
        auto Fields() { return std::tie(ReportDormancyStatus); }
        static constexpr const char* LABELS[] = {"  DormancyStatusIndicatorTlv", "    ReportDormancyStatus "};
    } DormancyStatusIndicatorTlv;
    // Type 0x14 is the last of the request's TLVs, whose types run from 0x10 to 0x14 without gaps.
    struct CurrentDataBearerTechIndicatorTlvType : Tlv<0x14> {
        uint8_t ReportCurrentDataBearerTech = 0xFF;
        auto Fields() { return std::tie(ReportCurrentDataBearerTech); }
        static constexpr const char* LABELS[] = {"  CurrentDataBearerTechIndicatorTlv",
                                                 "    ReportCurrentDataBearerTech "};
    } CurrentDataBearerTechIndicatorTlv;

    WDSSetEventReportReq();
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    // Unpack returns false, so this request is only built and packed, never decoded.
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Holds only the result code, and Build and Pack return false, so it is only read from incoming
// data.
class WDSSetEventReportRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_SET_EVENT_REPORT_RSP";
    static constexpr MessageKey KEY = 0x01020001;

    ResultCodeTlvType ResultCodeTlv;

    WDSSetEventReportRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};

// Ten TLVs, with types 0x10 to 0x18 and then 0x1D; every one is registered in GetTlvMap and
// printed by Print, while Build and Pack return false.
class WDSEventReportInd : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_EVENT_REPORT_IND";
    static constexpr MessageKey KEY = 0x01040001;

    // The six counters, 0x10 to 0x15, are each one 32-bit field, alternating between transmit and
    // receive.
    struct TxOkCountTlvType : Tlv<0x10> {
        uint32_t TxOkCount = 0xFFFFFFFF;
        auto Fields() { return std::tie(TxOkCount); }
        static constexpr const char* LABELS[] = {"  TxOkCountTlv", "    TxOkCount "};
    } TxOkCountTlv;
    struct RxOkCountTlvType : Tlv<0x11> {
        uint32_t RxOkCount = 0xFFFFFFFF;
        auto Fields() { return std::tie(RxOkCount); }
        static constexpr const char* LABELS[] = {"  RxOkCountTlv", "    RxOkCount "};
    } RxOkCountTlv;
    struct TxErrCountTlvType : Tlv<0x12> {
        uint32_t TxErrCount = 0xFFFFFFFF;
        auto Fields() { return std::tie(TxErrCount); }
        static constexpr const char* LABELS[] = {"  TxErrCountTlv", "    TxErrCount "};
    } TxErrCountTlv;
    struct RxErrCountTlvType : Tlv<0x13> {
        uint32_t RxErrCount = 0xFFFFFFFF;
        auto Fields() { return std::tie(RxErrCount); }
        static constexpr const char* LABELS[] = {"  RxErrCountTlv", "    RxErrCount "};
    } RxErrCountTlv;
    struct TxOflCountTlvType : Tlv<0x14> {
        uint32_t TxOflCount = 0xFFFFFFFF;
        auto Fields() { return std::tie(TxOflCount); }
        static constexpr const char* LABELS[] = {"  TxOflCountTlv", "    TxOflCount "};
    } TxOflCountTlv;
    struct RxOflCountTlvType : Tlv<0x15> {
        uint32_t RxOflCount = 0xFFFFFFFF;
        auto Fields() { return std::tie(RxOflCount); }
        static constexpr const char* LABELS[] = {"  RxOflCountTlv", "    RxOflCount "};
    } RxOflCountTlv;
    // Two 32-bit rates in one TLV, transmit first and then receive.
    struct CurrentChannelRateTlvType : Tlv<0x16> {
        uint32_t CurrentChannelTXRate = 0xFFFFFFFF;
        uint32_t CurrentChannelRXRate = 0xFFFFFFFF;
        auto Fields() { return std::tie(CurrentChannelTXRate, CurrentChannelRXRate); }
        static constexpr const char* LABELS[] = {"  CurrentChannelRateTlv", "    CurrentChannelTXRate ",
                                                 "    CurrentChannelRXRate "};
    } CurrentChannelRateTlv;
    struct DataBearerTechTlvType : Tlv<0x17> {
        uint8_t DataBearerTech = 0xFF;
        auto Fields() { return std::tie(DataBearerTech); }
        static constexpr const char* LABELS[] = {"  DataBearerTechTlv", "    DataBearerTech "};
    } DataBearerTechTlv;
    struct DormancyStatusTlvType : Tlv<0x18> {
        uint8_t DormancyStatus = 0xFF;
        auto Fields() { return std::tie(DormancyStatus); }
        static constexpr const char* LABELS[] = {"  DormancyStatusTlv", "    DormancyStatus "};
    } DormancyStatusTlv;
    // The type jumps from 0x18 to 0x1D here; this TLV mixes a one-byte field with two 32-bit
    // masks, in that Fields() order.
    struct CurrentDataBearerTechTlvType : Tlv<0x1D> {
        uint8_t CurrentNw = 0xFF;
        uint32_t RatMask = 0xFFFFFFFF;
        uint32_t SoMask = 0xFFFFFFFF;
        auto Fields() { return std::tie(CurrentNw, RatMask, SoMask); }
        static constexpr const char* LABELS[] = {"  CurrentDataBearerTechTlv", "    CurrentNw ", "    RatMask ",
                                                 "    SoMask "};
    } CurrentDataBearerTechTlv;

    WDSEventReportInd();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
