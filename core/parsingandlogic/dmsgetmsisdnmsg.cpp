// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsgetmsisdnmsg.h"

using namespace catalogue;

using Req = DMSGetMsisdnReq;
using Rsp = DMSGetMsisdnRsp;

// All three header parts handed to Message are taken from KEY.
Req::DMSGetMsisdnReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// No TLVs are passed, so the request has no TLV payload.
bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

Rsp::DMSGetMsisdnRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Built once and shared; it holds the readers for the result code and the voice number.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::VoiceNumberTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // Prints the result code and then the voice number under a literal title.
    PrintTlvs(os, *this, "QMI_DMS_GET_MSISDN_RESP", EmptyString::Nothing, ResultCodeTlv, VoiceNumberTlv);
}

namespace {
// Two creators per type, one given NAME and one given KEY.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
