// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsgetpktsrvcstatusmsg.h"

using namespace catalogue;

using Req = WDSGetPktSrvcStatusReq;
using Rsp = WDSGetPktSrvcStatusRsp;
using Ind = WDSPktSrvcStatusInd;

Req::WDSGetPktSrvcStatusReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// No TLVs to pack, only the header.
bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

Rsp::WDSGetPktSrvcStatusRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Result and connection status only; the call end reason is read by the indication alone.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::ConnectionStatusTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_WDS_GET_PKT_SRVC_STATUS_RESP", EmptyString::Nothing, ResultCodeTlv, ConnectionStatusTlv);
}

// Framed from its own KEY, like the request and response.
Ind::WDSPktSrvcStatusInd() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Ind::GetTlvMap() {
    // The indication reads status TLV 0x01 and call end reason TLV 0x10; a missing 0x10 leaves
    // CallEndReason at 0xFFFF.
    static const TlvMap map = MakeTlvMap({
        Reader<&Ind::PacketServiceStatusTlv>(),
        Reader<&Ind::CallEndReasonTlv>(),
    });
    return map;
}

void Ind::Print(std::ostream& os) {
    // Prints under NAME, while the response prints a _RESP title.
    PrintTlvs(os, *this, NAME, EmptyString::Nothing, PacketServiceStatusTlv, CallEndReasonTlv);
}

namespace {
// Three message types, each registered by name and by key.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
MessageCreator<Ind> s_indByName(Ind::NAME);
MessageCreator<Ind> s_indByKey(Ind::KEY);
}  // namespace
