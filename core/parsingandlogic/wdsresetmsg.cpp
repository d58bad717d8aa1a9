// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsresetmsg.h"

using namespace catalogue;

// The service type, message id and control flags all come from the one KEY constant, so changing
// KEY changes all three.
WDSResetReq::WDSResetReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// No TLV members are passed, so the packed request holds no TLVs of its own.
bool WDSResetReq::Pack() { return PackTlvs(*this); }

void WDSResetReq::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

WDSResetRsp::WDSResetRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& WDSResetRsp::GetTlvMap() {
    static const TlvMap map = MakeTlvMap({
        Reader<&WDSResetRsp::ResultCodeTlv>(),
    });
    return map;
}

void WDSResetRsp::Print(std::ostream& os) {
    // Prints under a literal label ending in RESP rather than under NAME, which ends in RSP.
    PrintTlvs(os, *this, "QMI_WDS_RESET_RESP", EmptyString::Nothing, ResultCodeTlv);
}

namespace {
MessageCreator<WDSResetReq> s_reqByName(WDSResetReq::NAME);
MessageCreator<WDSResetReq> s_reqByKey(WDSResetReq::KEY);
MessageCreator<WDSResetRsp> s_rspByName(WDSResetRsp::NAME);
MessageCreator<WDSResetRsp> s_rspByKey(WDSResetRsp::KEY);
}  // namespace
