// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsuimsetpinprotectionmsg.h"

using namespace catalogue;

using Req = DMSUimSetPinProtectionReq;
using Rsp = DMSUimSetPinProtectionRsp;
using Info = Req::PinProtectionInfoTlvType;

Req::DMSUimSetPinProtectionReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// pinchain::Build parses the attribute text. On false, MessageCreator::CreateFromString destroys
// the new object and the factory warns with the class's masked text.
bool Req::Build(std::string_view attributes) { return pinchain::Build(*this, attributes); }

const AttributeMap& Req::GetAttributeMap() {
    // Each link names the attribute before it and the one after it, chaining PinId,
    // ProtectionSetting, PinValue in the order Fields() ties them. A renamed attribute must also
    // be renamed in its neighbours' links.
    static const AttributeMap map = MakeAttributeMap({
        {"PinId", pinchain::Link(&Req::PinProtectionInfoTlv, &Info::PinId, nullptr, "ProtectionSetting")},
        {"ProtectionSetting",
         pinchain::Link(&Req::PinProtectionInfoTlv, &Info::ProtectionSetting, "PinId", "PinValue")},
        {"PinValue", pinchain::Link(&Req::PinProtectionInfoTlv, &Info::PinValue, "ProtectionSetting", "")},
    });
    return map;
}

// Only the info TLV is packed. Build must have filled it first, or PinId and ProtectionSetting go
// out as their 0 defaults.
bool Req::Pack() { return PackTlvs(*this, PinProtectionInfoTlv); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null, PinProtectionInfoTlv); }

Rsp::DMSUimSetPinProtectionRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::RetriesLeftTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // The printed title ends in _RESP rather than matching NAME.
    PrintTlvs(os, *this, "QMI_DMS_UIM_SET_PIN_PROTECTION_RESP", EmptyString::Nothing, ResultCodeTlv, RetriesLeftTlv);
}

namespace {
// Four creators: the request and the response, each registered by NAME and by KEY.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
