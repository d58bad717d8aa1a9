// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsgetcurrentchannelratemsg.h"

using namespace catalogue;

using Req = WDSGetCurrentChannelRateReq;
using Rsp = WDSGetCurrentChannelRateRsp;

Req::WDSGetCurrentChannelRateReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// The request has no TLVs, so only the message header is packed.
bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

Rsp::WDSGetCurrentChannelRateRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Readers for the result TLV and the four-rate TLV 0x01.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::ChannelRateTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // The title ends in _RESP while NAME ends in _RSP; both TLVs are printed in the order given.
    PrintTlvs(os, *this, "QMI_WDS_GET_CURRENT_CHANNEL_RATE_RESP", EmptyString::Nothing, ResultCodeTlv, ChannelRateTlv);
}

namespace {
// Request and response are each registered by name and by key.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
