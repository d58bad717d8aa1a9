// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsseteventreportmsg.h"

#include "core/parsingandlogic/attributechain.h"

using namespace catalogue;

using Req = DMSSetEventReportReq;
using Rsp = DMSSetEventReportRsp;
using Ind = DMSEventReportInd;

// The header parts come from KEY, the same way as for every other message here.
Req::DMSSetEventReportReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const AttributeMap& Req::GetAttributeMap() {
    // Maps attribute names to members, built once on first call. Attribute names need not match
    // field names: PowerStateReportMode fills ReportPowerState.
    static const AttributeMap map = MakeAttributeMap({
        {"PowerStateReportMode", Attribute(&Req::PowerStateReportingTlv)},
        {"BatteryLvlLowerLimit", ChainStart(&Req::BatteryLvlReportLimitsTlv, "BatteryLvlUpperLimit")},
        {"BatteryLvlUpperLimit", ChainLink<1>(&Req::BatteryLvlReportLimitsTlv, "BatteryLvlLowerLimit")},
        {"ReportPinState", Attribute(&Req::PinStateReportingTlv)},
    });
    return map;
}

// The three optional TLVs are packed in type order: 0x10, 0x11, then 0x12.
bool Req::Pack() { return PackTlvs(*this, PowerStateReportingTlv, BatteryLvlReportLimitsTlv, PinStateReportingTlv); }

void Req::Print(std::ostream& os) {
    // Prints the same three TLVs, in the same order that Pack uses.
    PrintTlvs(os, *this, NAME, EmptyString::Null, PowerStateReportingTlv, BatteryLvlReportLimitsTlv,
              PinStateReportingTlv);
}

Rsp::DMSSetEventReportRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // The response carries only a result code, so its map has a single reader.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_DMS_SET_EVENT_REPORT_RESP", EmptyString::Nothing, ResultCodeTlv);
}

Ind::DMSEventReportInd() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Ind::GetTlvMap() {
    // No result code reader: the indication holds only the three optional TLVs, any of which may
    // be absent.
    static const TlvMap map = MakeTlvMap({
        Reader<&Ind::PowerStateTlv>(),
        Reader<&Ind::Pin1StatusTlv>(),
        Reader<&Ind::Pin2StatusTlv>(),
    });
    return map;
}

void Ind::Print(std::ostream& os) {
    // The indication prints under NAME, unlike the response, which uses a literal title.
    PrintTlvs(os, *this, NAME, EmptyString::Nothing, PowerStateTlv, Pin1StatusTlv, Pin2StatusTlv);
}

namespace {
// Request, response and indication each get one MessageCreator for NAME and one for KEY.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
MessageCreator<Ind> s_indByName(Ind::NAME);
MessageCreator<Ind> s_indByKey(Ind::KEY);
}  // namespace
