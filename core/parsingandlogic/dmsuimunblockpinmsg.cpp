// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/dmsuimunblockpinmsg.h"

using namespace catalogue;

using Req = DMSUimUnblockPinReq;
using Rsp = DMSUimUnblockPinRsp;
using Info = Req::PinUnblockInfoTlvType;

Req::DMSUimUnblockPinReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Returns pinchain::Build's result. On false, CreateFromString discards the object and
// CreateMessageFromString warns with the class's masked text, since the PUK and PIN values are
// CountedSecret fields.
bool Req::Build(std::string_view attributes) { return pinchain::Build(*this, attributes); }

const AttributeMap& Req::GetAttributeMap() {
    // The links chain PinId, PukValue, NewPinValue, each naming its neighbours, in the same order
    // Fields() ties them. The neighbour names must stay keys of this same map.
    static const AttributeMap map = MakeAttributeMap({
        {"PinId", pinchain::Link(&Req::PinUnblockInfoTlv, &Info::PinId, nullptr, "PukValue")},
        {"PukValue", pinchain::Link(&Req::PinUnblockInfoTlv, &Info::PukValue, "PinId", "NewPinValue")},
        {"NewPinValue", pinchain::Link(&Req::PinUnblockInfoTlv, &Info::NewPinValue, "PukValue", "")},
    });
    return map;
}

// Only PinUnblockInfoTlv goes on the wire. The response's TLVs are never packed, since its Pack
// returns false.
bool Req::Pack() { return PackTlvs(*this, PinUnblockInfoTlv); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null, PinUnblockInfoTlv); }

Rsp::DMSUimUnblockPinRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::RetriesLeftTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_DMS_UIM_UNBLOCK_PIN_RESP", EmptyString::Nothing, ResultCodeTlv, RetriesLeftTlv);
}

namespace {
// Static creators for the request and the response, by name and by key. Their destructors
// unregister at exit.
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
