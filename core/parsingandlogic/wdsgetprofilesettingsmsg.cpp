// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsgetprofilesettingsmsg.h"

using namespace catalogue;

using Req = WDSGetProfileSettingsReq;
using Rsp = WDSGetProfileSettingsRsp;

Req::WDSGetProfileSettingsReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// The preset "ProfileType" starts the long-form chain registered by LongFormType below.
bool Req::Build(std::string_view attributes) { return wdsprofile::Build(*this, attributes); }

bool Req::SetProfileIndex(std::string_view value) {
    // Any previous attribute other than ProfileType is refused, so a second ProfileIndex fails
    // with the repetition message.
    if (CatalogueAccess::Previous(*this) != wdsprofile::PROFILE_TYPE)
        return CatalogueAccess::Refuse(*this, "is given more than once.");
    // A value that ConvertValue rejects returns false without Accept, leaving the attribute
    // unaccepted.
    if (!ConvertValue(*this, value, ProfileIdentifierTlv.ProfileIndex)) return false;
    CatalogueAccess::Accept(*this);
    return true;
}

const AttributeMap& Req::GetAttributeMap() {
    // LongFormType registers the type as a chain start that expects ProfileIndex next; the index
    // entry uses SetProfileIndex in place of LongFormIndex.
    static const AttributeMap map = MakeAttributeMap({
        wdsprofile::LongFormType(&Req::ProfileIdentifierTlv),
        {wdsprofile::PROFILE_INDEX, Handler(&Req::SetProfileIndex)},
    });
    return map;
}

// Packs only the long-form identifier; the request names the stored profile and carries no
// parameters.
bool Req::Pack() { return PackTlvs(*this, ProfileIdentifierTlv); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null, ProfileIdentifierTlv); }

Rsp::WDSGetProfileSettingsRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // The same settings reader map as the default-settings response.
    static const TlvMap map = wdsprofile::MakeSettingsTlvMap<Rsp>();
    return map;
}

void Rsp::Print(std::ostream& os) {
    wdsprofile::PrintProfile(os, *this, "QMI_WDS_GET_PROFILE_SETTINGS_RESP", ResultCodeTlv);
}

namespace {
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
