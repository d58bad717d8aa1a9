// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsseteventreportmsg.h"

#include "core/parsingandlogic/attributechain.h"

using namespace catalogue;

using Req = WDSSetEventReportReq;
using Rsp = WDSSetEventReportRsp;
using Ind = WDSEventReportInd;

Req::WDSSetEventReportReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const AttributeMap& Req::GetAttributeMap() {
    // Built once, on the first call, as a function-local static. StatsPeriod and StatsMask both
    // set fields of TransferStatisticsIndicatorTlv: ChainStart names StatsMask as its partner and
    // ChainLink<1> names StatsPeriod back, with index 1 matching StatsMask's place in that TLV's
    // Fields(). Every other name maps to a one-field TLV.
    static const AttributeMap map = MakeAttributeMap({
        {"ReportChannelRate", Attribute(&Req::CurrentChannelRateIndicatorTlv)},
        {"StatsPeriod", ChainStart(&Req::TransferStatisticsIndicatorTlv, "StatsMask")},
        {"StatsMask", ChainLink<1>(&Req::TransferStatisticsIndicatorTlv, "StatsPeriod")},
        {"ReportDataBearerTech", Attribute(&Req::DataBearerTechIndicatorTlv)},
        {"ReportDormancyStatus", Attribute(&Req::DormancyStatusIndicatorTlv)},
        {"ReportCurrentDataBearerTech", Attribute(&Req::CurrentDataBearerTechIndicatorTlv)},
    });
    return map;
}

bool Req::Pack() {
    // TLVs go in ascending type order, 0x10 to 0x14, and Print lists them in the same order.
    return PackTlvs(*this, CurrentChannelRateIndicatorTlv, TransferStatisticsIndicatorTlv, DataBearerTechIndicatorTlv,
                    DormancyStatusIndicatorTlv, CurrentDataBearerTechIndicatorTlv);
}

void Req::Print(std::ostream& os) {
    PrintTlvs(os, *this, NAME, EmptyString::Null, CurrentChannelRateIndicatorTlv, TransferStatisticsIndicatorTlv,
              DataBearerTechIndicatorTlv, DormancyStatusIndicatorTlv, CurrentDataBearerTechIndicatorTlv);
}

Rsp::WDSSetEventReportRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Only the result code has a reader here, so the response maps no other TLV.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_WDS_SET_EVENT_REPORT_RESP", EmptyString::Nothing, ResultCodeTlv);
}

Ind::WDSEventReportInd() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Ind::GetTlvMap() {
    // One reader per indication TLV, ten in all, so each TLV member declared for the indication
    // can be filled from an incoming message.
    static const TlvMap map = MakeTlvMap({
        Reader<&Ind::TxOkCountTlv>(),
        Reader<&Ind::RxOkCountTlv>(),
        Reader<&Ind::TxErrCountTlv>(),
        Reader<&Ind::RxErrCountTlv>(),
        Reader<&Ind::TxOflCountTlv>(),
        Reader<&Ind::RxOflCountTlv>(),
        Reader<&Ind::CurrentChannelRateTlv>(),
        Reader<&Ind::DataBearerTechTlv>(),
        Reader<&Ind::DormancyStatusTlv>(),
        Reader<&Ind::CurrentDataBearerTechTlv>(),
    });
    return map;
}

void Ind::Print(std::ostream& os) {
    // Prints under NAME with EmptyString::Nothing, as the responses do, while the requests pass
    // EmptyString::Null.
    PrintTlvs(os, *this, NAME, EmptyString::Nothing, TxOkCountTlv, RxOkCountTlv, TxErrCountTlv, RxErrCountTlv,
              TxOflCountTlv, RxOflCountTlv, CurrentChannelRateTlv, DataBearerTechTlv, DormancyStatusTlv,
              CurrentDataBearerTechTlv);
}

namespace {
// Each of the three classes gets one creator built from its NAME and one from its KEY, and as
// namespace-scope statics they are constructed before main runs.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
MessageCreator<Ind> s_indByName(Ind::NAME);
MessageCreator<Ind> s_indByKey(Ind::KEY);
}  // namespace
