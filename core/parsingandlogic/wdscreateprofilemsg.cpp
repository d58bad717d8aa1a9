// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdscreateprofilemsg.h"

using namespace catalogue;

using Req = WDSCreateProfileReq;
using Rsp = WDSCreateProfileRsp;

Req::WDSCreateProfileReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Uses the shared profile build, which hands "ProfileType" as the preset; the map below keys the
// short-form type TLV under that name.
bool Req::Build(std::string_view attributes) { return wdsprofile::Build(*this, attributes); }

const AttributeMap& Req::GetAttributeMap() {
    // The short-form ProfileTypeTlv is the identifier entry, and MakeProfileAttributeMap appends
    // the attributes of every profile parameter inherited from ProfileParams.
    static const AttributeMap map = wdsprofile::MakeProfileAttributeMap<Req>({
        {wdsprofile::PROFILE_TYPE, Attribute(&Req::ProfileTypeTlv)},
    });
    return map;
}

// Packs ProfileTypeTlv ahead of the profile TLVs, which go in the order of ProfileParams'
// ProfileTlvs.
bool Req::Pack() { return wdsprofile::PackProfile(*this, ProfileTypeTlv); }

void Req::Print(std::ostream& os) { wdsprofile::PrintProfile(os, *this, NAME, ProfileTypeTlv); }

Rsp::WDSCreateProfileRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // Readers for the result and for the identifier of the profile the modem made.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::ProfileIdentifierTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_WDS_CREATE_PROFILE_RESP", EmptyString::Nothing, ResultCodeTlv, ProfileIdentifierTlv);
}

namespace {
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
