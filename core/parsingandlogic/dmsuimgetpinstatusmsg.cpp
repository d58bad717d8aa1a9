// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsuimgetpinstatusmsg.h"

using namespace catalogue;

using Req = DMSUimGetPinStatusReq;
using Rsp = DMSUimGetPinStatusRsp;

Req::DMSUimGetPinStatusReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// No TLV is passed, so the request goes out without a body.
bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

Rsp::DMSUimGetPinStatusRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Function-local static: it is built once, on first call or by MessageFactory::BuildTables at
    // load, and shared by every response object.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::Pin1StatusTlv>(),
        Reader<&Rsp::Pin2StatusTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // The printed title ends in _RESP, not in NAME's _RSP.
    PrintTlvs(os, *this, "QMI_DMS_UIM_GET_PIN_STATUS_RESP", EmptyString::Nothing, ResultCodeTlv, Pin1StatusTlv,
              Pin2StatusTlv);
}

namespace {
// These run during static initialisation, registering both classes by name and by key. Each
// destructor removes its own entry at exit.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
