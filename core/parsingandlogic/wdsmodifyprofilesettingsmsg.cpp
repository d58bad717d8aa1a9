// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsmodifyprofilesettingsmsg.h"

using namespace catalogue;

using Req = WDSModifyProfileSettingsReq;
using Rsp = WDSModifyProfileSettingsRsp;

Req::WDSModifyProfileSettingsReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Profile build with "ProfileType" as the preset, which begins the long-form chain of the map
// below.
bool Req::Build(std::string_view attributes) { return wdsprofile::Build(*this, attributes); }

const AttributeMap& Req::GetAttributeMap() {
    // The identifier entries are the long-form pair, ProfileType with ProfileIndex directly after
    // it, followed by every ProfileParams attribute.
    static const AttributeMap map = wdsprofile::MakeProfileAttributeMap<Req>({
        wdsprofile::LongFormType(&Req::ProfileIdentifierTlv),
        wdsprofile::LongFormIndex(&Req::ProfileIdentifierTlv),
    });
    return map;
}

// Packs the type-and-index identifier first, then the profile TLVs in ProfileTlvs order.
bool Req::Pack() { return wdsprofile::PackProfile(*this, ProfileIdentifierTlv); }

void Req::Print(std::ostream& os) { wdsprofile::PrintProfile(os, *this, NAME, ProfileIdentifierTlv); }

Rsp::WDSModifyProfileSettingsRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // The response reads nothing but its result code.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    // The title ends in _RESP, not NAME's _RSP.
    PrintTlvs(os, *this, "QMI_WDS_MODIFY_PROFILE_SETTINGS_RESP", EmptyString::Nothing, ResultCodeTlv);
}

namespace {
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
