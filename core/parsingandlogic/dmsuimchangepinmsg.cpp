// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsuimchangepinmsg.h"

using namespace catalogue;

using Req = DMSUimChangePinReq;
using Rsp = DMSUimChangePinRsp;
using Info = Req::PinChangeInfoTlvType;

Req::DMSUimChangePinReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Building from an attribute string is delegated in full to pinchain::Build.
bool Req::Build(std::string_view attributes) { return pinchain::Build(*this, attributes); }

const AttributeMap& Req::GetAttributeMap() {
    // Three attributes fill one TLV in the order PinId, OldPinValue, NewPinValue, and each link
    // names its neighbours. PinId has no predecessor (nullptr) and NewPinValue gives an empty
    // successor. Renaming or inserting a link means editing the neighbours' names too.
    static const AttributeMap map = MakeAttributeMap({
        {"PinId", pinchain::Link(&Req::PinChangeInfoTlv, &Info::PinId, nullptr, "OldPinValue")},
        {"OldPinValue", pinchain::Link(&Req::PinChangeInfoTlv, &Info::OldPinValue, "PinId", "NewPinValue")},
        {"NewPinValue", pinchain::Link(&Req::PinChangeInfoTlv, &Info::NewPinValue, "OldPinValue", "")},
    });
    return map;
}

// Only PinChangeInfoTlv is packed.
bool Req::Pack() { return PackTlvs(*this, PinChangeInfoTlv); }

// Prints the one request TLV under NAME.
void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null, PinChangeInfoTlv); }

Rsp::DMSUimChangePinRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Decodes the result code and the retries-left TLV, built once on first call.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::RetriesLeftTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // Prints the result code, then the retries left.
    PrintTlvs(os, *this, "QMI_DMS_UIM_CHANGE_PIN_RESP", EmptyString::Nothing, ResultCodeTlv, RetriesLeftTlv);
}

namespace {
// Both types are handed to MessageCreator by NAME and by KEY.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
