// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsgetdefaultsettingsmsg.h"

using namespace catalogue;

using Req = WDSGetDefaultSettingsReq;
using Rsp = WDSGetDefaultSettingsRsp;

Req::WDSGetDefaultSettingsReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

// Goes through the profile build with "ProfileType" as the preset, though this request's map has
// only that one attribute.
bool Req::Build(std::string_view attributes) { return wdsprofile::Build(*this, attributes); }

const AttributeMap& Req::GetAttributeMap() {
    // Plain MakeAttributeMap, not the profile one: the request sends the profile type alone, with
    // no parameters.
    static const AttributeMap map = MakeAttributeMap({
        {wdsprofile::PROFILE_TYPE, Attribute(&Req::ProfileTypeTlv)},
    });
    return map;
}

// Packs just the short-form type TLV.
bool Req::Pack() { return PackTlvs(*this, ProfileTypeTlv); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null, ProfileTypeTlv); }

Rsp::WDSGetDefaultSettingsRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

const TlvMap& Rsp::GetTlvMap() {
    // The result reader, then one reader per ProfileSettings TLV, built once on the first call.
    static const TlvMap map = wdsprofile::MakeSettingsTlvMap<Rsp>();
    return map;
}

void Rsp::Print(std::ostream& os) {
    // Printed through PrintProfile, which passes EmptyString::Null, where the responses printed
    // through PrintTlvs pass Nothing.
    wdsprofile::PrintProfile(os, *this, "QMI_WDS_GET_DEFAULT_SETTINGS_RESP", ResultCodeTlv);
}

namespace {
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
