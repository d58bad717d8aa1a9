// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsuimverifypinmsg.h"

using namespace catalogue;

using Req = DMSUimVerifyPinReq;
using Rsp = DMSUimVerifyPinRsp;
using Info = Req::PinValueTlvType;

Req::DMSUimVerifyPinReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Returns pinchain::Build's result. A false return leads the factory to discard the message and
// warn.
bool Req::Build(std::string_view attributes) { return pinchain::Build(*this, attributes); }

const AttributeMap& Req::GetAttributeMap() {
    // A two-link chain: PinId has no predecessor and points on to PinValue, which points back to
    // PinId.
    static const AttributeMap map = MakeAttributeMap({
        {"PinId", pinchain::Link(&Req::PinValueTlv, &Info::PinId, nullptr, "PinValue")},
        {"PinValue", pinchain::Link(&Req::PinValueTlv, &Info::PinValue, "PinId", "")},
    });
    return map;
}

// Packs the single PinValueTlv, which holds the PIN only after Build has run.
bool Req::Pack() { return PackTlvs(*this, PinValueTlv); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null, PinValueTlv); }

Rsp::DMSUimVerifyPinRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Built once. This response reads only the result code and retries TLVs.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::RetriesLeftTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_DMS_UIM_VERIFY_PIN_RESP", EmptyString::Nothing, ResultCodeTlv, RetriesLeftTlv);
}

namespace {
// Four static creators: the request and the response, each registered by NAME and by KEY.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
